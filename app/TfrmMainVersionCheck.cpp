/*
 * Refreshes the update list, starts a firmware version check on a device, and handles the result
 * of such a check. Errors from either step go to the log in bold red and then into a message box.
 * A successful result goes straight to the re-evaluation of the page state.
 */
#include "app/CMessageBox.h"
#include "app/TfrmMain.h"
#include "device/DeviceReports.h"
#include "update/CThreadCheckFirmwareVersions.h"
#include "update/UpdateList.h"

void TfrmMain::CheckInstalledVersions(CDeviceEx& device) {
    const std::string name = device.DeviceName();
    log_.Add(FormatText("Check installed firmware versions of %s.", name.c_str()));
    const int listed = UpdateUpdateList(device, options_.programSettingsFile);
    if (listed != 0) {
        std::string text;
        if (listed == upderr::kDescriptionNotReadable)
            text = FormatText("Fatal error %d: Could not open %s settings file!", listed,
                              "Quantar Manager");
        else if (listed == upderr::kDescriptionNotFound)
            text = FormatText("Fatal error %d: %s settings file not found!", listed,
                              "Quantar Manager");
        else
            text = FormatText("Unknown error %d while updating updates list!", listed);
        log_.Add(text, logstyle::kBold, logcolour::kRed);
        CMessageBox::Show(this, text, SQuestion::kError);
    }
    // Reached after a list error too: once the message box is closed, the check still starts.
    CThreadCheckFirmwareVersions::StartOn(device);
}

void TfrmMain::VersionsChecked(CDeviceEx& device, int result) {
    // Tested before anything is read from the device; a closing window drops the result.
    if (closing_ || !DeviceValid(&device, true))
        return;
    if (result != 0) {
        std::string error;
        device.GetErrorDescription(result, error);
        const std::string text =
            FormatText("Check installed firmware versions of %s failed! Error %d: %s.",
                       device.DeviceName().c_str(), result, error.c_str());
        log_.Add(text, logstyle::kBold, logcolour::kRed);
        CMessageBox::Show(this, text, SQuestion::kWarning, "Check firmware versions");
        // The device may have gone while the message box was open, so it is tested again.
        if (!DeviceValid(&device, true))
            return;
    }
    // The update page refills its list here once it exists.
    EvaluatePageState();
}
