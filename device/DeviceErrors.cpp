#include "DeviceErrors.h"

namespace {
// -60, a mutex wait that timed out, is the fixture protocol's code and keeps its text.
constexpr SErrorText kDeviceErrors[] = {
    {deverr::kMutexAbandoned,
     "Ownership of the mutex is granted and its state is set to nonsignaled"},
    {deverr::kCancelled, "Operation cancelled"},
    {deverr::kNoFactoryResetGuard, "No factory reset guard words in the program settings file"},
};
}  // namespace

// Named for the linker (device/CMakeLists.txt), which keeps this file only for it.
extern "C" {
extern const bool quantar_device_errors_registered;
const bool quantar_device_errors_registered =
    RegisterErrorTable(EErrorLayer::kDevice, kDeviceErrors);
}
