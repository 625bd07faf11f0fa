#pragma once

#include <cstdint>
#include <string>

// A fixture the device monitor has reported: its bridge's identity and how long ago the
// monitor last saw it.
struct SKnownFixture {
    static constexpr std::size_t kSerialSize = 16;
    static constexpr std::size_t kDescriptionSize = 64;

    std::string serial;       // at most 15 characters, as the bridge list holds them
    std::string description;  // at most 63 characters
    uint32_t ageMs = 0;
    std::string port{};  // the bridge list's place of the bridge; may be empty
    std::string plug{};  // the bridge list's plug identity; may be empty
};
