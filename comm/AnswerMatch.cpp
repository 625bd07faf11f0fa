#include "comm/AnswerMatch.h"

#include "wire/CommandCodes.h"

namespace {
// The first data byte of a bootloader answer for each sub-command that is answered in an
// exchange; 0 for the others.
uint8_t BootloaderEcho(uint8_t subCommand) {
    switch (subCommand) {
        case bootcmd::kRunningProgram:
        case bootcmd::kJumpPrimary:
        case bootcmd::kJumpSecondary:
        case bootcmd::kStartMain:
            return bootcmd::kRunningProgram;
        case bootcmd::kVersionInfo:
        case bootcmd::kVersionInfoNext:
            return bootcmd::kVersionInfoNext;
        default:
            return 0;
    }
}
}  // namespace

bool IsAnswerTo(const STelegram& request, const STelegram& answer) {
    if (!telegram::IsAnswerStart(answer.Start()) || answer.Address() != request.Address())
        return false;
    if (answer.Command() == cmd::kUnknownCommand)
        return true;
    uint8_t echo = 0;
    if (request.Command() == cmd::kBootloader)
        echo = request.Length() > 0 ? BootloaderEcho(request.Data()[0]) : 0;
    else if (request.Command() == cmd::kJumpToBootloader)
        echo = bootcmd::kRunningProgram;
    else
        return answer.Start() == telegram::kStartAnswer && answer.Command() == request.Command();
    // The main program answers the query too ('!'), a bootloader with ':'.
    if (answer.Command() != cmd::kBootloaderAnswer)
        return false;
    return echo == 0 || (answer.Length() > 0 && answer.Data()[0] == echo);
}
