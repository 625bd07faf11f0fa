#include "DeviceErrors.h"

namespace {
// -60, a mutex wait that timed out, is the fixture protocol's code and keeps its text.
constexpr SErrorText kDeviceErrors[] = {
    {deverr::kMutexAbandoned,
     "Ownership of the mutex is granted and its state is set to nonsignaled"},
    {deverr::kCancelled, "Operation cancelled"},
    {deverr::kNoFactoryResetGuard, "No factory reset guard words in the program settings file"},
};

[[maybe_unused]] const bool registered = RegisterErrorTable(EErrorLayer::kDevice, kDeviceErrors);
}  // namespace
