/*
 * Reads the installed versions into the device's update list on a worker thread. Run finds out
 * which program runs, jumps to the primary bootloader if that program can neither report the
 * versions nor is a bootloader, lets AskVersions fill the entries, and then sends the fixture back
 * to where it was. Once versions were asked for, the way back is tried even if reading failed.
 */
#include "CThreadCheckFirmwareVersions.h"

#include "comm/CommErrors.h"
#include "update/UpdateList.h"
#include "wire/ProgramIds.h"

CThreadCheckFirmwareVersions::CThreadCheckFirmwareVersions(CDeviceEx& device)
    : CDeviceWorker("ThreadCheckFirmwareVersions", device) {}

void CThreadCheckFirmwareVersions::StartOn(CDeviceEx& device) {
    device.StartVersionCheck(std::make_unique<CThreadCheckFirmwareVersions>(device));
}

int CThreadCheckFirmwareVersions::Run() {
    bool wasOpen = false;
    // wasOpen goes back to Close, which leaves a connection open that was open before.
    const int opened = device_.Open(wasOpen);
    if (opened != err::kSuccess)
        return opened;
    CKVCommKV1000& comm = *device_.Protocol();

    uint16_t running = 0;
    int rc = comm.ReadRunningPgmId(telegram::kNodeController, running);
    // Needs both: the main program running now and a version of it that reports versions. With a
    // bootloader running, the bootloaders are asked even when the main program could tell.
    const bool throughBootloaders =
        !(running == pgm::kMainProgram && device_.Capabilities().versionCheckOnConnect);
    int returned = err::kSuccess;
    // A bootloader that already runs is asked as it is, without a jump.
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
                // An unknown program offers no jump back; the versions read stay, but the check
                // ends in kInvalidPgmId.
                default:
                    returned = err::kInvalidPgmId;
                    break;
            }
        }
    }
    const int closed = device_.Close(wasOpen);
    device_.Context().queue->Notify();
    // The first thing that went wrong is reported: reading, then the way back, then closing.
    if (rc != err::kSuccess)
        return rc;
    return returned != err::kSuccess ? returned : closed;
}

int CThreadCheckFirmwareVersions::AskVersions(bool throughBootloaders) {
    CKVCommKV1000& comm = *device_.Protocol();
    auto& list = device_.UpdateList();
    // Old versions go before the first read, so an error halfway cannot leave them looking
    // current. installedState stays, so entries not reached keep the state they had.
    for (auto& entry : list) {
        entry.installedVersion = {};
        entry.installedDate.clear();
        entry.installedTime.clear();
    }
    auto read = [&](uint16_t pgmId, SVersionInfoBlock& block) {
        return throughBootloaders ? comm.ReadVersionInfoFromBootloader(pgmId, block)
                                  : comm.ReadVersionInfo(pgmId, block);
    };
    // The primary's age decides; the secondary is read here just for a primary without a version.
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
        // A cancel ends the loop without an error, and Run still sends the fixture back to its
        // program.
        if (Cancelled())
            return err::kSuccess;
        if (old && (entry.pgmId == pgm::kPwmProcessor || entry.pgmId == pgm::kControlPanel)) {
            entry.installedState = CDeviceEx::SUpdateListEntry::EInstalledState::kNoInfo;
            continue;
        }
        SVersionInfoBlock block;
        const int rc = read(entry.pgmId, block);
        if (rc != err::kSuccess)
            return rc;
        // The primary bootloader is always there, even when its block reads all zero.
        const bool installed = CopyVersionBlock(block, entry, EVersionSide::kInstalled) ||
                               entry.pgmId == pgm::kPrimaryBootloader;
        entry.installedState = installed
                                   ? CDeviceEx::SUpdateListEntry::EInstalledState::kInstalled
                                   : CDeviceEx::SUpdateListEntry::EInstalledState::kNotInstalled;
    }
    return err::kSuccess;
}
