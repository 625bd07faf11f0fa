#include "CDevicePage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "device/CDeviceEx.h"
#include "update/UpdateList.h"
#include "wire/ProgramIds.h"

namespace {
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString OrNotAvailable(const std::string& serial) {
    return serial.empty() ? QCoreApplication::translate("CDevicePage", "n/a") : Text(serial);
}

QString ProgramName(uint16_t pgmId) {
    switch (pgmId) {
        case pgm::kPrimaryBootloader:
            return QCoreApplication::translate("CDevicePage", "its primary bootloader");
        case pgm::kSecondaryBootloader:
            return QCoreApplication::translate("CDevicePage", "its secondary bootloader");
        default:
            return QCoreApplication::translate("CDevicePage", "another program");
    }
}

// The main program's version as the fixture tells it. The short versions answer has no build:
// then the main program's own version block, once the version check read it, tells the whole
// version; without it only major and minor are shown, never a build of 0 the fixture did not
// report.
// listSettled: no worker writes the update list now.
QString MainVersion(const CDeviceEx& device, bool listSettled) {
    if (device.MainBuildKnown())
        return Text(device.MainVersionText());
    const SProgramVersion v = device.MainVersion();
    if (listSettled)
        for (const auto& entry : device.UpdateList())
            if (entry.pgmId == pgm::kMainProgram &&
                entry.installedState == CDeviceEx::SUpdateListEntry::EInstalledState::kInstalled &&
                entry.installedVersion[0] == v.major && entry.installedVersion[1] == v.minor)
                return Text(VersionText(entry, EVersionSide::kInstalled));
    return QString("%1.%2").arg(v.major).arg(v.minor, 2, 10, QChar('0'));
}
}  // namespace

CDevicePage::CDevicePage(QWidget* parent) : CFixturePage(parent) {
    setObjectName("tshDevice");
    auto* outer = new QVBoxLayout(this);
    // Shown only while the fixture runs no main program: the versions below are then not read.
    programState_ = new QLabel(this);
    programState_->setObjectName("lblProgramState");
    programState_->setWordWrap(true);
    QFont bold = programState_->font();
    bold.setBold(true);
    programState_->setFont(bold);
    programState_->hide();
    outer->addWidget(programState_);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    description_ = AddRow(grid, "lblLabelDescription", QT_TR_NOOP("Type:"), "lblDescription");
    serial_ = AddRow(grid, "lblLabelSerial", QT_TR_NOOP("Serial Number:"), "lblSerial");
    manufacturer_ =
        AddRow(grid, "lblLabelManufacturer", QT_TR_NOOP("Manufacturer:"), "lblManufacturer");
    serialController_ = AddRow(grid, "lblLabelSerialController",
                               QT_TR_NOOP("Controller Serial Number:"), "lblSerialController");
    serialControlPanel_ =
        AddRow(grid, "lblLabelSerialControlPanel", QT_TR_NOOP("Control Panel Serial Number:"),
               "lblSerialControlPanel");
    serialPowerSupply_ = AddRow(grid, "lblLabelSerialPowerSupply",
                                QT_TR_NOOP("Power Supply Serial Number:"), "lblSerialPowerSupply");
    serialLedEngine_ = AddRow(grid, "lblLabelSerialLedEngine",
                              QT_TR_NOOP("LedEngine Serial Number:"), "lblSerialLedEngine");
    serialFan_ =
        AddRow(grid, "lblLabelSerialFan", QT_TR_NOOP("Fan Serial Number:"), "lblSerialFan");
    versionHW_ = AddRow(grid, "lblLabelVersionHW", QT_TR_NOOP("Hardware Version:"), "lblVersionHW");
    versionSW_ = AddRow(grid, "lblLabelVersionSW", QT_TR_NOOP("Firmware Version:"), "lblVersionSW");
    calDate_ = AddRow(grid, "lblLabelCalDate", QT_TR_NOOP("Calibration Date:"), "lblCalDate");
    // The bridge's own identity: what the tree names a fixture by until it told its own.
    ftdiSerial_ =
        AddRow(grid, "lblLabelFTDISerial", QT_TR_NOOP("FTDI Serial Number:"), "lblFTDISerial");
    port_ = AddRow(grid, "lblLabelPort", QT_TR_NOOP("Port:"), "lblPort");
    outer->addLayout(grid);
    outer->addStretch(1);
}

QLabel* CDevicePage::AddRow(QGridLayout* grid, const char* titleName, const char* title,
                            const char* valueName) {
    const int row = grid->rowCount();
    auto* titleLabel = new QLabel(tr(title), this);
    titleLabel->setObjectName(titleName);
    auto* value = new QLabel(this);
    value->setObjectName(valueName);
    // What the fixture reports is shown as it is, never as markup.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(titleLabel, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

void CDevicePage::Fill(CDeviceEx& device) {
    shown_ = &device;
    const std::string& type = device.TypeText();
    description_->setText(Text(type.substr(0, type.find(' '))));
    serial_->setText(Text(device.SerialNumber(ESerial::kFixture)));
    manufacturer_->setText(Text(device.Manufacturer()));
    serialController_->setText(OrNotAvailable(device.SerialNumber(ESerial::kController)));
    serialControlPanel_->setText(OrNotAvailable(device.SerialNumber(ESerial::kControlPanel)));
    serialPowerSupply_->setText(OrNotAvailable(device.SerialNumber(ESerial::kPowerSupply)));
    serialLedEngine_->setText(OrNotAvailable(device.SerialNumber(ESerial::kLedEngine)));
    if (device.Capabilities().fanSerial)
        serialFan_->setText(OrNotAvailable(device.SerialNumber(ESerial::kFan)));
    calDate_->setText(Text(device.CalibrationDateText()));
    ftdiSerial_->setText(Text(device.GetFTDISerial()));
    port_->setText(OrNotAvailable(device.BridgePort()));
    const uint16_t running = device.RunningPgmId();
    if (running != pgm::kMainProgram) {
        // Hardware and firmware versions come from the main program alone.
        versionHW_->setText(tr("not read"));
        versionSW_->setText(tr("not read"));
        const QString runs =
            running == 0 ? tr("No program of the fixture answered.")
                         : tr("The fixture runs no main program: it waits in %1 (PgmId 0x%2).")
                               .arg(ProgramName(running))
                               .arg(running, 4, 16, QChar('0'));
        const QString back =
            device.MainProgramMissing()
                ? tr("Its main program is missing, as after an interrupted update: a firmware "
                     "update of the main program on its \"Firmware Update\" page completes it.")
                : tr("A firmware update on its \"Firmware Update\" page starts the main program "
                     "again.");
        programState_->setText(running == 0 ? runs : runs + ' ' + back);
        programState_->show();
        return;
    }
    programState_->hide();
    versionHW_->setText(QString::number(device.HardwareVersion()));
    versionSW_->setText(
        tr("%1  (PrBL: %2, SeBL: %3)")
            .arg(MainVersion(device, listSettled_ || (!device.VersionCheckRunning() &&
                                                      !device.UpdateRunning())),
                 Text(device.PrBLVersionText()), Text(device.SeBLVersionText())));
}

void CDevicePage::VersionsChecked(CDeviceEx& device, int) {
    // The check may have read the main program's whole version.
    if (&device == shown_ && isVisible()) {
        // The check has written the list and waits for this notice to end.
        listSettled_ = true;
        Fill(device);
        listSettled_ = false;
    }
}

void CDevicePage::EvaluateState(CDeviceEx& device, bool) {
    const bool visible = device.Capabilities().fanSerial;
    serialFan_->setVisible(visible);
    findChild<QLabel*>("lblLabelSerialFan")->setVisible(visible);
}
