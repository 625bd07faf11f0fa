#include "app/CFanPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CRELog.h"
#include "app/IPageHost.h"
#include "device/CDeviceEx.h"
#include "device/DeviceReports.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

CFanPage::CFanPage(IPageHost& window, QWidget* parent) : CFixturePage(parent), window_(window) {
    setObjectName("tshFan");
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(tr("FAN &Mode:"), this);
    title->setObjectName("lblFanMode");
    row->addWidget(title);
    cmbFanModes_ = new QComboBox(this);
    cmbFanModes_->setObjectName("cmbFanModes");
    cmbFanModes_->setMinimumWidth(240);
    title->setBuddy(cmbFanModes_);
    row->addWidget(cmbFanModes_);
    row->addStretch(1);
    outer->addLayout(row);
    cmdSetFanMode_ = new QPushButton(tr("&Set FAN Mode"), this);
    cmdSetFanMode_->setObjectName("cmdSetFanMode");
    lblFanNotWritten_ = new QLabel(tr("Changed, not written to the fixture yet."), this);
    lblFanNotWritten_->setObjectName("lblFanNotWritten");
    lblFanNotWritten_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSetFanMode_);
    buttons->addSpacing(8);
    buttons->addWidget(lblFanNotWritten_);
    buttons->addStretch(1);
    outer->addSpacing(12);
    outer->addLayout(buttons);
    outer->addStretch(1);

    connect(cmbFanModes_, &QComboBox::currentIndexChanged, this, &CFanPage::cmbFanModesChange);
    connect(cmdSetFanMode_, &QPushButton::clicked, this, &CFanPage::cmdSetFanModeClick);
}

void CFanPage::Fill(CDeviceEx& device) {
    IPageHost::CSuppressScope suppressed(window_);
    cmbFanModes_->clear();
    for (const std::string& mode : device.FanModes())
        cmbFanModes_->addItem(QString::fromStdString(mode));
    // As the DMX page's signal-loss list: an empty list says so rather than showing nothing.
    if (cmbFanModes_->count() == 0) {
        cmbFanModes_->addItem(tr("not available"));
        cmbFanModes_->setCurrentIndex(0);
        return;
    }
    cmbFanModes_->setCurrentIndex(device.FanModeIndex());
}

void CFanPage::EvaluateState(CDeviceEx& device, bool ready) {
    const bool fan = device.Capabilities().fanModes && ready;
    cmbFanModes_->setEnabled(fan);
    cmdSetFanMode_->setEnabled(fan && device.FanChanged());
    lblFanNotWritten_->setVisible(device.FanChanged());
}

bool CFanPage::HasUnappliedChanges(const CDeviceEx& device) const {
    return device.FanChanged();
}

QString CFanPage::LeaveQuestion(const CDeviceEx& device, ELeave leave) const {
    return ApplyQuestion(tr("the changed FAN Mode settings"), device, tr("FAN Modes"), leave);
}

void CFanPage::DiscardChanges(CDeviceEx& device) {
    device.DiscardFanChange();
    Fill(device);
}

QString CFanPage::UnappliedChangesText(const CDeviceEx& device) const {
    const std::vector<std::string> modes = device.FanModes();
    const int mode = device.FanModeIndex();
    if (mode < 0 || mode >= static_cast<int>(modes.size()))
        return tr("FAN Mode");
    return tr("FAN Mode: %1").arg(QString::fromStdString(modes[static_cast<std::size_t>(mode)]));
}

void CFanPage::Apply(CDeviceEx& device) {
    const int result = device.WriteFanMode();
    window_.Report(FanWriteReport(device, result));
    window_.EvaluatePageState();
}

void CFanPage::cmbFanModesChange(int index) {
    if (window_.SuppressEvents())
        return;
    CDeviceEx* device = window_.SelectedDevice();
    if (!device || !window_.DeviceValid(device, true) || !window_.PageShows(this, device))
        return;
    device->SetFanModeIndex(index);
    window_.EvaluatePageState();
}

void CFanPage::cmdSetFanModeClick() {
    CDeviceEx* device = window_.SelectedDevice();
    if (device && window_.DeviceValid(device, false))
        Apply(*device);
}
