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

[[maybe_unused]] const bool registered = RegisterErrorTable(EErrorLayer::kUpdate, kUpdateErrors);
}  // namespace
