#include "CDevicePage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "device/CDeviceEx.h"

namespace {
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString OrNotAvailable(const std::string& serial) {
    return serial.empty() ? QCoreApplication::translate("CDevicePage", "n/a") : Text(serial);
}
}  // namespace

CDevicePage::CDevicePage(QWidget* parent) : CFixturePage(parent) {
    setObjectName("tshDevice");
    auto* outer = new QVBoxLayout(this);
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
    versionHW_->setText(QString::number(device.HardwareVersion()));
    versionSW_->setText(tr("%1  (PrBL: %2, SeBL: %3)")
                            .arg(Text(device.MainVersionText()), Text(device.PrBLVersionText()),
                                 Text(device.SeBLVersionText())));
    calDate_->setText(Text(device.CalibrationDateText()));
}

void CDevicePage::EvaluateState(CDeviceEx& device, bool) {
    const bool visible = device.Capabilities().fanSerial;
    serialFan_->setVisible(visible);
    findChild<QLabel*>("lblLabelSerialFan")->setVisible(visible);
}
