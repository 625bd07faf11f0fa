// One update file into one component, through the bootloader that writes it.
#include <QFile>
#include <chrono>
#include <tuple>
#include <vector>

#include "comm/CommErrors.h"
#include "device/DeviceReports.h"
#include "update/CThreadUpdate.h"
#include "wire/ProgramIds.h"
#include "wire/RegularFile.h"

namespace {
bool Below(const SVersionInfoBlock& block, uint16_t major, uint16_t minor, uint16_t build) {
    return std::make_tuple(block.Part(1), block.Part(2), block.Part(3)) <
           std::make_tuple(major, minor, build);
}
}  // namespace

int CThreadUpdate::SetBlockSize() {
    SVersionInfoBlock block;
    const int rc = comm_->ReadVersionInfoFromBootloader(running_, block);
    if (rc != err::kSuccess) {
        LogLine(
            FormatText("Failed to receive version info block to get BL send file block size "
                       "(error %d: %s)!\r\n",
                       rc, ErrorText(rc).c_str()));
        return rc;
    }
    uint32_t size = 128;
    if (Below(block, 2, 2, 0))
        size = 6;
    else if (running_ == pgm::kPrimaryBootloader ? Below(block, 3, 5, 0) : Below(block, 3, 7, 0))
        size = 55;
    comm_->SetTransferBlockSize(size);
    return err::kSuccess;
}

int CThreadUpdate::WaitForAnswer(EProgrammingStep& step, uint8_t& token) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        uint8_t value = 0;
        const int rc = comm_->PollProgrammingStatus(step, value);
        if (rc == err::kSuccess) {
            if (step == EProgrammingStep::kGoesOn)
                token = value;
            return rc;
        }
        if (rc != err::kPortTimeout) {
            LogLine(FormatText(" Error %d: %s\r\n", rc, ErrorText(rc).c_str()));
            return rc;
        }
        LogLine(".");
        if (std::chrono::steady_clock::now() - start >=
            std::chrono::milliseconds(timings_.answerTimeoutMs)) {
            LogLine(" Timeout!\r\n");
            return err::kPortTimeout;
        }
        if (CancelNow())
            return err::kSuccess;
    }
}

int CThreadUpdate::Transfer(const SUpdateListEntry& entry) {
    // The primary bootloader's transfer is never broken off: a half-written primary
    // bootloader leaves a fixture that no tool can reach again.
    const bool allowed = entry.pgmId != pgm::kPrimaryBootloader;
    SetCancelAllowed(allowed);
    LogLine(FormatText("Open file %s\r\n", entry.fileName.c_str()));
    QFile file;
    if (std::string error; !OpenRegularFile(file, device_.UpdateFolder() + entry.fileName, error)) {
        SetCancelAllowed(true);
        LogLine(FormatText("Error opening file %s\r\n", entry.fileName.c_str()));
        return upderr::kFileOpenFailed;
    }

    bool brokenOff = false;
    auto finish = [&](int rc) {
        file.close();
        SetWriting(0, false);
        SetCancelAllowed(true);
        return rc == err::kSuccess && brokenOff ? kCancelledStep : rc;
    };

    // Only the file that was chosen is written: one replaced since (an older version of the
    // same length, say) ends the component before its erase.
    if (std::string now; !UpdateFileSha256(file, now) || now != entry.fileSha256) {
        LogLine(FormatText("The update file %s has changed since it was chosen!\r\n",
                           entry.fileName.c_str()));
        return finish(upderr::kUnexpectedEndOfFile);
    }

    // A file of no more than its version block has nothing to write: the component would be
    // erased for an empty image.
    if (file.size() <= static_cast<qint64>(SVersionInfoBlock::kSize)) {
        LogLine(FormatText("No firmware image in file %s!\r\n", entry.fileName.c_str()));
        return finish(upderr::kUnexpectedEndOfFile);
    }

    // An erase is never broken off either.
    SetCancelAllowed(false);
    SetWriting(entry.pgmId, true);
    if (entry.pgmId == pgm::kMainProgram)
        mainErased_ = true;
    LogLine("Erasing Flash...");
    EProgrammingStep step = EProgrammingStep::kEnded;
    uint8_t token = 0;
    flashErased_ = true;
    int rc = comm_->PrepareProgramming(entry.pgmId);
    if (rc == err::kSuccess)
        rc = WaitForAnswer(step, token);
    if (rc != err::kSuccess) {
        LogLine(FormatText("failed (error %d: %s)\r\n", rc, ErrorText(rc).c_str()));
        return finish(rc);
    }
    SetCancelAllowed(allowed);
    SetWriting(entry.pgmId, false);
    if (CancelNow()) {
        LogLine(" cancelled!\r\n");
        brokenOff = true;
        return finish(rc);
    }
    LogLine(" done!\r\n");

    ++filesBegun_;
    fileSize_ = file.size();
    filePosition_ = SVersionInfoBlock::kSize;
    LogLine(FormatText("Transfering %s...", entry.fileName.c_str()));
    file.seek(SVersionInfoBlock::kSize);
    const std::size_t blockSize = comm_->TransferBlockSize();
    std::vector<uint8_t> buffer(blockSize + 2);
    bool emptySent = false;
    while (step != EProgrammingStep::kEnded) {
        if (emptySent) {
            // The bootloader goes on after the last, empty block: it is out of step.
            rc = err::kInvalidMessage;
            LogLine(FormatText(" Error %d: %s\r\n", rc, ErrorText(rc).c_str()));
            break;
        }
        // A file that changes while it is sent is no longer the one that was chosen.
        if (file.size() != fileSize_) {
            LogLine(" File changed its length while it was sent!\r\n");
            rc = upderr::kUnexpectedEndOfFile;
            break;
        }
        const int64_t left = fileSize_ > filePosition_ ? fileSize_ - filePosition_ : 0;
        const auto length = static_cast<qint64>(std::min<int64_t>(blockSize, left));
        if (length > 0 && file.read(reinterpret_cast<char*>(buffer.data()), length) != length) {
            LogLine("Unexpected end of file!\r\n");
            rc = upderr::kUnexpectedEndOfFile;
            break;
        }
        if (CancelNow()) {
            LogLine(" cancelled!\r\n");
            brokenOff = true;
            break;
        }
        filePosition_ += length;
        LogLine("");
        emptySent = length == 0;
        rc = comm_->SendProgramBlock(token, buffer.data(), static_cast<std::size_t>(length));
        ++blocksSent_;
        if (rc != err::kSuccess) {
            LogLine(FormatText(" Error %d: %s\r\n", rc, ErrorText(rc).c_str()));
            break;
        }
        if ((rc = WaitForAnswer(step, token)) != err::kSuccess)
            break;
        if (CancelNow()) {
            LogLine(" cancelled!\r\n");
            brokenOff = true;
            break;
        }
    }
    if (rc == err::kSuccess && !brokenOff) {
        LogLine(" done!\r\n");
        if (entry.pgmId == pgm::kMainProgram)
            mainErased_ = false;
    }
    return finish(rc);
}
