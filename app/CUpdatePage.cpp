#include "app/CUpdatePage.h"

#include "app/CMessageBox.h"
#include "app/TfrmMain.h"
#include "device/DeviceReports.h"
#include "update/CThreadCheckFirmwareVersions.h"
#include "update/UpdateList.h"

CUpdatePage::CUpdatePage(TfrmMain& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("tshUpdate");
}

void CUpdatePage::Show(CDeviceEx&) {}

void CUpdatePage::EvaluateState(CDeviceEx&) {}

void CUpdatePage::CheckInstalledVersions(CDeviceEx& device) {
    const std::string name = device.DeviceName();
    window_.Log().Add(FormatText("Check installed firmware versions of %s.", name.c_str()));
    const int listed = UpdateUpdateList(device, window_.ProgramSettingsFile());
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
        window_.Log().Add(text, logstyle::kBold, logcolour::kRed);
        CMessageBox::Show(&window_, text, SQuestion::kError);
    }
    CThreadCheckFirmwareVersions::StartOn(device);
}

void CUpdatePage::VersionsChecked(CDeviceEx& device, int result) {
    if (!window_.DeviceValid(&device, true))
        return;
    if (result != 0) {
        std::string error;
        device.GetErrorDescription(result, error);
        const std::string text =
            FormatText("Check installed firmware versions of %s failed! Error %d: %s.",
                       device.DeviceName().c_str(), result, error.c_str());
        window_.Log().Add(text, logstyle::kBold, logcolour::kRed);
        CMessageBox::Show(&window_, text, SQuestion::kWarning, "Check firmware versions");
        if (!window_.DeviceValid(&device, true))
            return;
    }
}

void CUpdatePage::UpdateProgress(CDeviceEx&) {}

void CUpdatePage::UpdateFinished(CDeviceEx&, int) {}
