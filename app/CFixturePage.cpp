#include "app/CFixturePage.h"

#include "device/CDeviceEx.h"

void CFixturePage::Show(CDeviceEx& device, bool otherDevice) {
    if (otherDevice)
        Fill(device);
}

std::vector<std::string> CFixturePage::ApplyButtonTexts() {
    return {tr("Apply").toStdString(), tr("Discard").toStdString(), tr("Cancel").toStdString()};
}

QString CFixturePage::ApplyQuestion(const QString& changed, const CDeviceEx& device,
                                    const QString& page, ELeave leave) {
    const QString name = QString::fromStdString(device.DeviceName());
    switch (leave) {
        case ELeave::kClose:
            return tr("Do you want to apply %1 to %2 before Quantar Manager closes?\n\n"
                      "Apply:\tApply changes.\nDiscard:\tDo not apply changes, but close.\n"
                      "Cancel:\tStay in %3 dialog.")
                .arg(changed, name, page);
        case ELeave::kReadAnew:
            return tr("Do you want to apply %1 to %2 before its data is read anew?\n\n"
                      "Apply:\tApply changes.\nDiscard:\tDo not apply changes, but read anew.\n"
                      "Cancel:\tStay in %3 dialog.")
                .arg(changed, name, page);
        case ELeave::kOtherPage:
            break;
    }
    return tr("Do you want to apply %1 to %2 before leaving the dialog?\n\n"
              "Apply:\tApply changes.\nDiscard:\tDo not apply changes, but leave dialog.\n"
              "Cancel:\tStay in %3 dialog.")
        .arg(changed, name, page);
}
