/*
 * Ties each history error code to its user text and registers the table with the shared error
 * space while the program's static objects are set up, before GetErrorText is asked for them in
 * normal running.
 */
#include "history/HistoryErrors.h"

#include "comm/ErrorSpace.h"

namespace {
// A new code in HistoryErrors.h needs its line here as well. The table has static storage, so it
// stays valid after registration.
constexpr SErrorText kHistoryErrors[] = {
    {history::kOpenFailed, "The history file cannot be opened"},
    {history::kNotAFile, "The history path is no file"},
    {history::kReadOnly, "The history file cannot be written"},
    {history::kNewerSchema, "The history file was written by a newer version"},
    {history::kDamaged, "The history file is damaged"},
    {history::kBusy, "The history file stayed locked by another program"},
    {history::kDiskFull, "No space left for the history"},
    {history::kWriteFailed, "The history could not be written"},
    {history::kQueryFailed, "The history could not be read"},
    {history::kSwitchedOff, "The history is switched off"},
    {history::kServerNotSet, "No history server is set"},
    {history::kServerUrlInvalid, "The history server's URL is not valid"},
    {history::kServerUrlHasPassword, "The history server's URL holds a password"},
    {history::kServerUnreachable, "The history server cannot be reached"},
    {history::kServerLoginRefused, "The history server refused the login"},
    {history::kServerNoSchema, "The history server's tables are missing or out of date"},
    {history::kServerNewerSchema, "The history server's tables were made by a newer version"},
    {history::kServerFailed, "The history server failed a request"},
};
}  // namespace

// Named for the linker (history/CMakeLists.txt), which keeps this file only for it.
extern "C" {
// A const at namespace scope is private to its file unless declared extern first; without this
// line the linker would find no such symbol.
extern const bool quantar_history_errors_registered;
const bool quantar_history_errors_registered =
    RegisterErrorTable(EErrorLayer::kHistory, kHistoryErrors);
}
