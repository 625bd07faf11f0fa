#include "CThreadCheckFirmwareVersions.h"

#include "comm/CommErrors.h"
#include "support/ProgramIds.h"

namespace {
// Bootloaders before 2.0 cannot report the PWM processor's or the control panel's block.
// A block of all zeros (version 0.0) is no old bootloader but one that reports nothing.
bool OldBootloader(const SVersionInfoBlock& block) {
    return block.Part(1) < 2 && !(block.Part(1) == 0 && block.PackedVersion() == 0);
}
bool Unversioned(const SVersionInfoBlock& block) {
    return block.Part(1) == 0 && block.PackedVersion() == 0;
}
}  // namespace

CThreadCheckFirmwareVersions::CThreadCheckFirmwareVersions(CDeviceEx& device)
    : CDeviceWorker("ThreadCheckFirmwareVersions", device) {}

void CThreadCheckFirmwareVersions::StartOn(CDeviceEx& device) {
    device.StartVersionCheck(std::make_unique<CThreadCheckFirmwareVersions>(device));
}

int CThreadCheckFirmwareVersions::Run() {
    bool wasOpen = false;
    const int opened = device_.Open(wasOpen);
    if (opened != err::kSuccess)
        return opened;
    CKVCommKV1000& comm = *device_.Protocol();

    uint16_t running = 0;
    int rc = comm.ReadRunningPgmId(telegram::kNodeController, running);
    const bool throughBootloaders =
        !(running == pgm::kMainProgram && device_.Capabilities().versionCheckOnConnect);
    int returned = err::kSuccess;
    if (rc == err::kSuccess && throughBootloaders && running != pgm::kPrimaryBootloader &&
        running != pgm::kSecondaryBootloader) {
        uint16_t now = 0;
        rc = running == pgm::kMainProgram ? comm.JumpFromMainToPrimaryBootloader(now)
                                          : comm.JumpToPrimaryBootloader(now);
    }
    if (rc == err::kSuccess) {
        rc = AskVersions(throughBootloaders);
        if (throughBootloaders) {
            uint16_t now = 0;
            switch (running) {
                case pgm::kSecondaryBootloader:
                    returned = comm.JumpToSecondaryBootloader(now);
                    break;
                case pgm::kMainProgram:
                    // A bootloader answers the start too, with its own PgmId.
                    returned = comm.StartMainProgram(now);
                    if (returned == err::kSuccess && now != pgm::kMainProgram)
                        returned = err::kJumpFailed;
                    break;
                case pgm::kPrimaryBootloader:
                    break;
                default:
                    returned = err::kInvalidPgmId;
                    break;
            }
        }
    }
    const int closed = device_.Close(wasOpen);
    device_.Context().queue->Notify();
    if (rc != err::kSuccess)
        return rc;
    return returned != err::kSuccess ? returned : closed;
}

int CThreadCheckFirmwareVersions::AskVersions(bool throughBootloaders) {
    CKVCommKV1000& comm = *device_.Protocol();
    auto& list = device_.UpdateList();
    for (auto& entry : list) {
        entry.installedVersion = {};
        entry.installedDate.clear();
        entry.installedTime.clear();
    }
    auto read = [&](uint16_t pgmId, SVersionInfoBlock& block) {
        return throughBootloaders ? comm.ReadVersionInfoFromBootloader(pgmId, block)
                                  : comm.ReadVersionInfo(pgmId, block);
    };
    bool old = false;
    if (throughBootloaders) {
        SVersionInfoBlock primary;
        int rc = read(pgm::kPrimaryBootloader, primary);
        if (rc != err::kSuccess)
            return rc;
        old = OldBootloader(primary);
        if (Unversioned(primary)) {
            SVersionInfoBlock secondary;
            rc = read(pgm::kSecondaryBootloader, secondary);
            if (rc != err::kSuccess)
                return rc;
            old = OldBootloader(secondary);
        }
    }
    for (auto& entry : list) {
        if (Cancelled())
            return err::kSuccess;
        if (old && (entry.pgmId == pgm::kPwmProcessor || entry.pgmId == pgm::kControlPanel)) {
            entry.installedState = CDeviceEx::SUpdateListEntry::kNoInfo;
            continue;
        }
        SVersionInfoBlock block;
        const int rc = read(entry.pgmId, block);
        if (rc != err::kSuccess)
            return rc;
        bool any = false;
        for (int part = 1; part <= 4; ++part) {
            entry.installedVersion[part - 1] = block.Part(part);
            any = any || block.Part(part) != 0;
        }
        entry.installedDate = block.DateText();
        entry.installedTime = block.TimeText();
        // The primary bootloader is always there, even when its block reads all zero.
        const bool installed = any || !entry.installedDate.empty() ||
                               !entry.installedTime.empty() ||
                               entry.pgmId == pgm::kPrimaryBootloader;
        entry.installedState = installed ? CDeviceEx::SUpdateListEntry::kInstalled
                                         : CDeviceEx::SUpdateListEntry::kNotInstalled;
    }
    return err::kSuccess;
}
