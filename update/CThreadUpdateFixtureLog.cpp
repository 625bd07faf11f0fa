// The start and end entries the update leaves in the fixture's own log.
#include <QDateTime>

#include "comm/CKVComm.h"
#include "comm/CommErrors.h"
#include "device/DeviceReports.h"
#include "update/CThreadUpdate.h"
#include "wire/ProgramIds.h"

namespace {
// The fixture keeps 100 characters per entry; the text stays one below.
constexpr std::size_t kMaxEntryChars = CKVComm::kFixtureLogMaxChars - 1;
}  // namespace

int CThreadUpdate::WriteFixtureLog(EFixtureLog kind, int errorToReport) {
    LogLine("Write update progress to device log...");
    if (running_ != pgm::kMainProgram) {
        LogLine(" Try jump to Main...");
        // A bootloader answers the start with its own PgmId; it must get no log entry.
        uint16_t now = 0;
        const int rc = comm_->StartMainProgram(now);
        if (now != 0)
            running_ = now;
        if (rc != err::kSuccess || now != pgm::kMainProgram) {
            LogLine(" failed! No logging!\r\n");
            return err::kSuccess;
        }
        LogLine(" ok...");
    }

    int rc = err::kSuccess;
    auto write = [&](const std::string& text) {
        if (rc == err::kSuccess)
            rc = comm_->WriteFixtureLog(text);
    };
    if (kind != EFixtureLog::kEndOnly) {
        const std::string now =
            QDateTime::currentDateTime().toString("yy-MM-dd HH:mm").toStdString();
        std::string text = (kind == EFixtureLog::kStart ? "start update " : "update done ") + now;
        const auto& list = device_.UpdateList();
        for (std::size_t i = 0; i < list.size() && rc == err::kSuccess; ++i) {
            const SUpdateListEntry& e = list[i];
            if (!e.selected)
                continue;
            const std::string item =
                FormatText("$%4x %s->%d.%d.%d", e.pgmId,
                           i < installedTexts_.size() ? installedTexts_[i].c_str() : "0.0.0",
                           e.updateVersion[0], e.updateVersion[1], e.updateVersion[2]);
            if (text.size() + 1 + item.size() <= kMaxEntryChars) {
                text += " " + item;
            } else {
                write(text);
                text = item;
            }
        }
        if (!text.empty())
            write(text);
    }
    if (kind != EFixtureLog::kStart && rc == err::kSuccess) {
        if (cancelStopped_)
            write("update cancelled");
        else if (errorToReport != 0)
            write(FormatText("update failed: %d", errorToReport));
        else if (kind == EFixtureLog::kEndOnly)
            write("update done");
    }
    if (rc != err::kSuccess) {
        LogLine(" failed!\r\n");
        LogLine(FormatText("Could not write to log of device. Error %d: %s\r\n", rc,
                           ErrorText(rc).c_str()));
        return rc;
    }
    LogLine(" done!\r\n");
    if (kind == EFixtureLog::kStart)
        startEntryWritten_ = true;
    return err::kSuccess;
}
