#pragma once

#include <array>
#include <cstddef>

// The serial numbers a fixture keeps, one for each of its parts.
enum class ESerial {
    kFixture = 0,
    kController = 1,
    kControlPanel = 2,
    kPowerSupply = 3,
    kLedEngine = 4,
    kFan = 5,
};

inline constexpr std::size_t kSerialCount = 6;
inline constexpr std::array<ESerial, kSerialCount> kAllSerials = {
    ESerial::kFixture,     ESerial::kController, ESerial::kControlPanel,
    ESerial::kPowerSupply, ESerial::kLedEngine,  ESerial::kFan,
};
