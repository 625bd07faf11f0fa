/*
 * Asks the bootloader for one version block per component and appends the wording for each to a
 * vector shared with whoever made the worker. A single result code runs through the open, the
 * reads and the close. The first failure ends the loop, so the vector can hold fewer entries than
 * there are components, and those told before the failure stay in it.
 */
#include "CliBootloaderVersions.h"

#include "comm/CommErrors.h"
#include "update/UpdateList.h"
#include "wire/ProgramIds.h"

CThreadBootloaderVersions::CThreadBootloaderVersions(
    CDeviceEx& device, std::shared_ptr<std::vector<SToldVersion>> told)
    : CDeviceWorker("ThreadBootloaderVersions", device), told_(std::move(told)) {}

int CThreadBootloaderVersions::Run() {
    // The order matters: both bootloaders stand before the PWM processor and the control panel,
    // because their blocks set old, which decides whether those two are read at all.
    const struct {
        uint16_t pgmId;
        const char* component;
    } components[] = {
        {pgm::kPrimaryBootloader, "Primary Bootloader"},
        {pgm::kSecondaryBootloader, "Secondary Bootloader"},
        {pgm::kMainProgram, "Main program"},
        {pgm::kPwmProcessor, "PWM processor"},
        {pgm::kControlPanel, "Control panel"},
    };
    bool wasOpen = false;
    int rc = device_.Open(wasOpen);
    bool old = false;  // a bootloader before 2.0 tells nothing of the PWM processor and panel
    bool primaryUnversioned = false;
    for (const auto& component : components) {
        if (rc != err::kSuccess)
            break;
        SToldVersion told{component.pgmId, component.component, {}};
        // No read is sent for these two, so rc stays a success and the loop goes on.
        if (old &&
            (component.pgmId == pgm::kPwmProcessor || component.pgmId == pgm::kControlPanel)) {
            told.text = "not available";
            told_->push_back(told);
            continue;
        }
        SVersionInfoBlock block;
        rc = device_.Protocol()->ReadVersionInfoFromBootloader(component.pgmId, block);
        if (rc != err::kSuccess)
            break;
        // The primary bootloader says whether it is old; one without a version leaves that to
        // the secondary.
        if (component.pgmId == pgm::kPrimaryBootloader) {
            old = OldBootloader(block);
            primaryUnversioned = Unversioned(block);
        } else if (component.pgmId == pgm::kSecondaryBootloader && primaryUnversioned) {
            old = OldBootloader(block);
        }
        SUpdateListEntry entry;
        entry.pgmId = component.pgmId;
        // The primary bootloader is always there, even when its block reads all zero.
        const bool installed = CopyVersionBlock(block, entry, EVersionSide::kInstalled) ||
                               component.pgmId == pgm::kPrimaryBootloader;
        told.text = installed ? VersionText(entry, EVersionSide::kInstalled) : "not installed";
        told_->push_back(told);
    }
    // Close also runs after a failed open or read, with wasOpen as Open left it. The earlier error
    // wins: the result of Close is returned only when the rest succeeded.
    const int closed = device_.Close(wasOpen);
    return rc != err::kSuccess ? rc : closed;
}
