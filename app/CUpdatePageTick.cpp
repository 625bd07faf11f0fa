/*
 * Decides whether a tick in the update list may be set, and sets it. A request passes the checks
 * on list ownership, image and bootloaders, then the questions of ConfirmTick, before the entry
 * changes. After that the remaining ticks are checked against the new selection and the rows
 * redrawn. A version check agreed to on the way starts last, because it takes the list over.
 */
#include <algorithm>

#include "app/CMessageBox.h"
#include "app/CRELog.h"
#include "app/CUpdateListView.h"
#include "app/CUpdatePage.h"
#include "app/IPageHost.h"
#include "device/CDeviceEx.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"
#include "update/BootloaderLimits.h"
#include "update/UpdateSelection.h"
#include "wire/ProgramIds.h"

namespace {
// Returns a pointer into the list itself, or null when the id is absent. It must not be kept
// across a message box, during which the list may be rebuilt.
SUpdateListEntry* Entry(CDeviceEx& device, uint16_t pgmId) {
    auto& list = device.UpdateList();
    const auto found =
        std::find_if(list.begin(), list.end(), [pgmId](const auto& e) { return e.pgmId == pgmId; });
    return found == list.end() ? nullptr : &*found;
}
}  // namespace

void CUpdatePage::TickRequested(uint16_t pgmId, bool ticked) {
    CDeviceEx* device = const_cast<CDeviceEx*>(listDevice_);
    // The order matters: DeviceValid tests the pointer before the first use of *device. Requests
    // are ignored while a worker holds the list or a check asked for here has not yet refreshed
    // it.
    if (window_.SuppressEvents() || !window_.DeviceValid(device, true) || !ListShows(*device) ||
        ticksHeld_ == device || WorkerHoldsUpdateList(*device))
        return;
    const SUpdateListEntry* asked = Entry(*device, pgmId);
    if (!asked)
        return;
    if (ticked && asked->imageMissing) {
        // Nothing to agree to: the box only says why the row stays unticked.
        CMessageBox::Show(window(), NoImageText(*asked), SQuestion::kInformation);
        return;
    }
    if (ticked) {
        if (const std::string why = NotTickableText(*device, *asked); !why.empty()) {
            CMessageBox::Show(window(), why, SQuestion::kInformation);
            return;
        }
    }
    bool checkNow = false;
    // An untick needs no question. A declined question gives false as well, so the row ends up
    // unticked either way.
    const bool result = ticked && ConfirmTick(*device, pgmId, checkNow);
    if (!window_.DeviceValid(device, true))
        return;  // discarded, and said so, in ConfirmTick
    // Looked up again by id, since the earlier pointer may no longer be valid after the questions.
    SUpdateListEntry* entry = Entry(*device, pgmId);
    if (!entry || WorkerHoldsUpdateList(*device))
        return;  // the list changed while a question was open
    entry->selected = result;
    // What the bootloaders write only beside another tick goes with it.
    const SInstalledBootloaders bootloaders = InstalledBootloaders(*device);
    for (SUpdateListEntry& e : device->UpdateList()) {
        // Can clear ticks but not add them. Unticking the Secondary Bootloader, for example, also
        // unticks an entry that may be written just beside it.
        e.selected = e.selected && AllowedWithTicks(device->UpdateList(), e, bootloaders);
        if (ListShows(*device))
            lvUpdates_->SetRow(Row(e, true, ComponentLimit(device->UpdateList(), e, bootloaders)),
                               true);
    }
    window_.EvaluatePageState();
    if (checkNow) {
        // The tick is set before the check starts: from then on the list is the thread's.
        ticksHeld_ = device;
        CheckInstalledVersions(*device);
        window_.EvaluatePageState();
    }
}

// Separates a limit that no other tick can lift from one that ticking the Secondary Bootloader
// lifts; the first is tested first, as advice to tick would not help there.
std::string CUpdatePage::NotTickableText(const CDeviceEx& device,
                                         const SUpdateListEntry& entry) const {
    const SComponentLimit limit = Limit(device, entry);
    if (limit.kind == SComponentLimit::kNotPossible)
        return "Not possible with the installed bootloaders!\n\n" + limit.why;
    if (!AllowedWithTicks(device.UpdateList(), entry, InstalledBootloaders(device)))
        return "Only together with the Secondary Bootloader!\n\n" + limit.why +
               "\n\nTick the Secondary Bootloader first.";
    return {};
}

// Needs pgmId to be in the list. Asks the questions in turn, and the first refusal ends the tick.
bool CUpdatePage::ConfirmTick(CDeviceEx& device, uint16_t pgmId, bool& checkNow) {
    const SUpdateListEntry* entry = Entry(device, pgmId);
    // The panel counts as missing just while the main program runs; in another program its absence
    // raises no question.
    const bool panelMissing =
        device.RunningPgmId() == pgm::kMainProgram && !device.ControlPanelPresent();
    for (const STickQuestion& question : TickQuestions(*entry, device.DeviceName(), panelMissing)) {
        SQuestion box{question.text, "Quantar Manager", SQuestion::kYesNo, SQuestion::kQuestion, 1};
        if (question.kind == STickQuestion::kUnknown) {
            box.buttons = SQuestion::kYesNoCancel;
            box.defaultButton = 0;
        }
        const EAnswer answer = CMessageBox::Show(window(), box);
        if (!window_.DeviceValid(&device, false))
            return false;
        if (question.kind == STickQuestion::kUnknown) {
            if (answer == EAnswer::kCancel)
                return false;
            // Yes asks for a check after the tick, No goes on without one; neither refuses the
            // tick.
            checkNow = answer == EAnswer::kYes;
        } else if (answer != EAnswer::kYes) {
            return false;
        }
    }
    return true;
}
