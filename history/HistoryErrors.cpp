#include "history/HistoryErrors.h"

#include "comm/CommErrors.h"

namespace {
constexpr SErrorText kHistoryErrors[] = {
    {history::kOk, "No error"},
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
};
}  // namespace

std::string HistoryErrorText(int code) {
    std::string text;
    DescribeError(kHistoryErrors, code, text);
    return text;
}
