#pragma once

#include <cstdint>

// Program identifiers of the fixture's firmware components.
namespace pgm {
constexpr uint16_t kPrimaryBootloader = 0x9081;
constexpr uint16_t kSecondaryBootloader = 0x9082;
constexpr uint16_t kMainProgram = 0x9083;
constexpr uint16_t kPwmProcessor = 0x9090;
constexpr uint16_t kControlPanel = 0x9103;
}  // namespace pgm
