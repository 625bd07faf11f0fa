/*
 * Holds the texts of the update layer's error codes and hands them to the shared error table
 * during static initialisation, before any lookup from main.
 */
#include "UpdateErrors.h"

namespace {
constexpr SErrorText kUpdateErrors[] = {
    {upderr::kDescriptionNotFound, "File not found"},
    {upderr::kDescriptionNotReadable, "Unable to access ini file"},
    {upderr::kInvalidPgmId, "Invalid PgmId in update description file"},
    {upderr::kInvalidFileWildcards, "Invalid file wildcards in update description file"},
    {upderr::kExampleUpdatesRefused, "Example updates are for simulated fixtures only"},
    {upderr::kFileOpenFailed, "Unable to open file"},
    {upderr::kUnexpectedEndOfFile, "Unexpected end of file"},
    {upderr::kUpdateNotPermitted, "Update not permitted"},
    {upderr::kMissingSecondaryBootloader, "Missing secondary bootloader"},
};
}  // namespace

// Named for the linker (update/CMakeLists.txt), which keeps this file only for it.
extern "C" {
// A namespace-scope const has internal linkage by default; this extern declaration makes the
// symbol visible to the linker, and extern "C" keeps its name unmangled.
extern const bool quantar_update_errors_registered;
const bool quantar_update_errors_registered =
    RegisterErrorTable(EErrorLayer::kUpdate, kUpdateErrors);
}
