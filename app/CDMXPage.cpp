/*
 * Builds the DMX page and moves settings between its controls and the selected device. Fill copies
 * the device's values into the controls while the window's events are suppressed. After that, a
 * user's edit goes through a change handler into the device object, for address and mode also
 * through ApplyFootprintRule, and ends with the window evaluating the page state. Apply then
 * writes the settings with WriteDMXSettings. Mode and signal-loss indexes count from 1 in the
 * device and from 0 in the combo boxes. The details link is separate: it finds and opens a
 * document for the device's DMX version.
 */
#include "app/CDMXPage.h"

#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "app/Beep.h"
#include "app/CLinkLabel.h"
#include "app/CMessageBox.h"
#include "app/CRELog.h"
#include "app/CUpDown.h"
#include "app/DMXModesDocument.h"
#include "app/EditHelpers.h"
#include "app/IPageHost.h"
#include "device/CDeviceEx.h"
#include "device/DeviceReports.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

namespace {
// A DMX512 universe has 512 channels, so no start address can lie above this, whatever the mode.
constexpr int kLastAddress = 512;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The mode's footprint where the fixture told one: 1 to 16 channels; 0 is no answer.
int KnownFootprint(const std::vector<CDevice::SDMXMode>& modes, int index) {
    // The index counts from 1 as the device's does, so 0 or a value past the list yields 0 instead
    // of reading outside the vector.
    if (index < 1 || index > static_cast<int>(modes.size()))
        return 0;
    const int footprint = modes[static_cast<std::size_t>(index - 1)].footprint;
    return footprint >= 1 && footprint <= CDevice::kMaxFootprint ? footprint : 0;
}

// The grid must already sit in the page's layout when this is called, since parentWidget() finds
// the page through it.
QLabel* AddTitle(QGridLayout* grid, int row, const char* name, const QString& text) {
    auto* title = new QLabel(text, grid->parentWidget());
    title->setObjectName(name);
    grid->addWidget(title, row, 0);
    return title;
}
}  // namespace

// The window is kept by reference and must outlive the page. Signals are connected at the very
// end, so nothing set while the controls are built reaches a handler that uses the window or a
// device.
CDMXPage::CDMXPage(IPageHost& window, QWidget* parent) : CFixturePage(parent), window_(window) {
    setObjectName("tshDMX");
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    outer->addLayout(grid);
    AddTitle(grid, 0, "lblDMXModesVersion", tr("DMX Implementation:"));
    edtDMXModesVersion_ = new QLineEdit(this);
    edtDMXModesVersion_->setObjectName("edtDMXModesVersion");
    ShowReadOnly(edtDMXModesVersion_);
    edtDMXModesVersion_->setFixedWidth(70);
    SetCentred(edtDMXModesVersion_);
    lblOpenDMXModesVersion_ = new CLinkLabel(this);
    lblOpenDMXModesVersion_->setObjectName("lblOpenDMXModesVersion");
    lblOpenDMXModesVersion_->setText(tr("&Details "));
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(edtDMXModesVersion_);
    versionRow->addSpacing(8);
    versionRow->addWidget(lblOpenDMXModesVersion_);
    versionRow->addStretch(1);
    grid->addLayout(versionRow, 0, 1);

    QLabel* addressTitle = AddTitle(grid, 1, "lblDMXAddress", tr("DMX &Address:"));
    edtDMXAddress_ = new QLineEdit(this);
    edtDMXAddress_->setObjectName("edtDMXAddress");
    // Three digits are enough for 512 but still let 513 to 999 be typed; edtDMXAddressChange
    // brings those back into range.
    edtDMXAddress_->setMaxLength(3);
    edtDMXAddress_->setFixedWidth(52);
    SetDigitsOnly(edtDMXAddress_);
    // The buddy makes the title's Alt shortcut move the focus into the field.
    addressTitle->setBuddy(edtDMXAddress_);
    SetCentred(edtDMXAddress_);
    updownDMXAddress_ = new CUpDown(edtDMXAddress_, this);
    updownDMXAddress_->setObjectName("updownDMXAddress");
    updownDMXAddress_->SetRange(1, kLastAddress);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(0);
    addressRow->addWidget(edtDMXAddress_);
    addressRow->addWidget(updownDMXAddress_);
    lblDMXChannels_ = new QLabel(this);
    lblDMXChannels_->setObjectName("lblDMXChannels");
    addressRow->addSpacing(12);
    addressRow->addWidget(lblDMXChannels_);
    addressRow->addStretch(1);
    grid->addLayout(addressRow, 1, 1);

    QLabel* modeTitle = AddTitle(grid, 2, "lblDMXMode", tr("DMX &Mode:"));
    cmbDMXModes_ = new QComboBox(this);
    modeTitle->setBuddy(cmbDMXModes_);
    cmbDMXModes_->setObjectName("cmbDMXModes");
    cmbDMXModes_->setMinimumWidth(240);
    grid->addWidget(cmbDMXModes_, 2, 1, Qt::AlignLeft);

    lblWarningDMXAddress_ = new QLabel(
        tr("Warning: The DMX Mode may require more channels than are available with this DMX "
           "Address!"),
        this);
    lblWarningDMXAddress_->setObjectName("lblWarningDMXAddress");
    lblWarningDMXAddress_->setWordWrap(true);
    QPalette warning = lblWarningDMXAddress_->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    lblWarningDMXAddress_->setPalette(warning);
    // ApplyFootprintRule decides when this is shown.
    lblWarningDMXAddress_->hide();
    grid->addWidget(lblWarningDMXAddress_, 3, 1);

    QLabel* lossTitle = AddTitle(grid, 4, "lblDMXSignalLossMode", tr("DMX Signal &Loss Mode:"));
    cmbDMXSignalLossModes_ = new QComboBox(this);
    lossTitle->setBuddy(cmbDMXSignalLossModes_);
    cmbDMXSignalLossModes_->setObjectName("cmbDMXSignalLossModes");
    cmbDMXSignalLossModes_->setMinimumWidth(240);
    grid->addWidget(cmbDMXSignalLossModes_, 4, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    cmdGetDMXSettings_ = new QPushButton(tr("&Get Current DMX Settings"), this);
    cmdGetDMXSettings_->setObjectName("cmdGetDMXSettings");
    cmdGetDMXSettings_->setEnabled(false);
    cmdGetDMXSettings_->hide();
    cmdSetDMXSettings_ = new QPushButton(tr("&Set DMX Settings"), this);
    cmdSetDMXSettings_->setObjectName("cmdSetDMXSettings");
    lblDMXNotWritten_ = new QLabel(tr("Changed, not written to the fixture yet."), this);
    lblDMXNotWritten_->setObjectName("lblDMXNotWritten");
    lblDMXNotWritten_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdGetDMXSettings_);
    buttons->addWidget(cmdSetDMXSettings_);
    buttons->addSpacing(8);
    buttons->addWidget(lblDMXNotWritten_);
    buttons->addStretch(1);
    outer->addSpacing(12);
    outer->addLayout(buttons);
    outer->addStretch(1);

    // QLineEdit has no signal for gaining the focus, so the page watches the field's events to
    // select its text on entry.
    edtDMXAddress_->installEventFilter(this);
    connect(edtDMXAddress_, &QLineEdit::textChanged, this, &CDMXPage::edtDMXAddressChange);
    connect(cmbDMXModes_, &QComboBox::currentIndexChanged, this, &CDMXPage::cmbDMXModesChange);
    connect(cmbDMXSignalLossModes_, &QComboBox::currentIndexChanged, this,
            &CDMXPage::cmbDMXSignalLossModesChange);
    connect(cmdSetDMXSettings_, &QPushButton::clicked, this, &CDMXPage::cmdSetDMXSettingsClick);
    connect(lblOpenDMXModesVersion_, &CLinkLabel::Clicked, this,
            &CDMXPage::cmdOpenDMXModesVersionClick);
}

// Clearing and filling the combo boxes emits index changes. The suppress scope makes the handlers
// ignore them; otherwise filling the page would store passing values, such as index -1 for an
// emptied list, as the user's edits.
void CDMXPage::Fill(CDeviceEx& device) {
    IPageHost::CSuppressScope suppressed(window_);
    edtDMXModesVersion_->setText(tr("V%1").arg(Text(device.DMXVersionText())));
    SetAddressText(device.DMXAddress());
    cmbDMXModes_->clear();
    const std::string name = device.DeviceName();
    const std::vector<CDevice::SDMXMode> modes = device.DMXModes();
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const CDevice::SDMXMode& mode = modes[i];
        // An invalid mode is logged but still added below: leaving it out would shift the later
        // rows against the device's mode indexes. The qUtf8Printable buffer lives only until the
        // end of the full expression, which is why it is made inside the call.
        if (mode.footprint > CDevice::kMaxFootprint || mode.footprint < 0)
            window_.Log().Add(
                FormatText(qUtf8Printable(QCoreApplication::translate(
                               "CDMXPage", "%s: Detected invalid DMX footprint %d (for mode %s)")),
                           name.c_str(), mode.footprint, mode.name.c_str()),
                logcolour::kRed);
        // A count the fixture did not tell is not shown.
        const int footprint = KnownFootprint(modes, static_cast<int>(i) + 1);
        if (footprint == 0)
            cmbDMXModes_->addItem(Text(mode.name));
        else if (footprint == 1)
            cmbDMXModes_->addItem(tr("%1 (1 channel)").arg(Text(mode.name)));
        else
            cmbDMXModes_->addItem(tr("%1 (%2 channels)").arg(Text(mode.name)).arg(footprint));
    }
    // A device index of 0 becomes -1, which leaves the combo box without a selection.
    cmbDMXModes_->setCurrentIndex(device.DMXModeIndex() - 1);
    // Runs after the address and modes are in the controls, because it may lower the address in
    // both the field and the device. Filling the page can therefore change the device's address,
    // with a beep, when the address does not fit the mode.
    ApplyFootprintRule(device);
    cmbDMXSignalLossModes_->clear();
    // The placeholder row keeps the box from being blank; cmbDMXSignalLossModesChange ignores it,
    // since the device's list is empty.
    if (device.SignalLossModes().empty()) {
        cmbDMXSignalLossModes_->addItem(tr("not available"));
        cmbDMXSignalLossModes_->setCurrentIndex(0);
    } else {
        for (const std::string& mode : device.SignalLossModes())
            cmbDMXSignalLossModes_->addItem(Text(mode));
        cmbDMXSignalLossModes_->setCurrentIndex(device.SignalLossModeIndex() - 1);
    }
}

// Values come from Fill; this sets what can be used and refreshes the channel and not-written
// labels. It can run after each edit without disturbing what the user is typing.
void CDMXPage::EvaluateState(CDeviceEx& device, bool ready) {
    const bool dmx = device.Capabilities().dmxCommands && ready;
    // Greyed with the rest, so a fixture that cannot take DMX settings shows every control off.
    edtDMXModesVersion_->setEnabled(dmx);
    edtDMXAddress_->setEnabled(dmx);
    updownDMXAddress_->setEnabled(dmx);
    cmbDMXModes_->setEnabled(dmx);
    cmdSetDMXSettings_->setEnabled(dmx && device.DMXChanged());
    // Depends only on a known version, not on readiness: opening the document sends nothing to the
    // fixture.
    lblOpenDMXModesVersion_->setEnabled(device.DMXVersion() != 0);
    // Signal-loss modes have a capability of their own, so this box can be off while the address
    // and mode are on, or the other way round.
    cmbDMXSignalLossModes_->setEnabled(device.Capabilities().signalLossModes && ready);
    lblDMXNotWritten_->setVisible(device.DMXChanged());
    ShowChannels(device);
}

bool CDMXPage::HasUnappliedChanges(const CDeviceEx& device) const {
    return device.DMXChanged();
}

QString CDMXPage::LeaveQuestion(const CDeviceEx& device, ELeave leave) const {
    return ApplyQuestion(tr("the changed DMX Settings"), device, tr("DMX Settings"), leave);
}

void CDMXPage::DiscardChanges(CDeviceEx& device) {
    device.DiscardDMXChanges();
    // The controls still hold the rejected edits, so they are filled again from the device.
    Fill(device);
}

// Compares the device's present data with the settings last read and lists only those that differ,
// with their new values. With the address changed from 10 to 25 and nothing else, the text is "DMX
// address: 25"; with no difference it is empty.
QString CDMXPage::UnappliedChangesText(const CDeviceEx& device) const {
    const SSettingValues read = device.LastReadSettings();
    const CDevice::SData data = device.Data();
    // Looks up a name by an index counted from 1 and falls back to the bare number outside the
    // list. The accessor is passed in because DMX modes are structs with a name, while signal-loss
    // modes are plain strings.
    auto named = [](const auto& list, int index, auto text) {
        return index >= 1 && index <= static_cast<int>(list.size())
                   ? QString::fromStdString(text(list[static_cast<std::size_t>(index - 1)]))
                   : QString::number(index);
    };
    QStringList changed;
    if (data.dmxAddress != read.dmxAddress)
        changed << tr("DMX address: %1").arg(data.dmxAddress);
    if (data.dmxMode != read.dmxMode)
        changed << tr("DMX mode: %1").arg(named(data.dmxModes, data.dmxMode, [](const auto& m) {
            return m.name;
        }));
    if (data.signalLossMode != read.signalLossMode)
        changed << tr("DMX signal loss mode: %1")
                       .arg(named(data.signalLossModes, data.signalLossMode,
                                  [](const auto& m) { return m; }));
    return changed.join(", ");
}

// The last channel is the start plus the footprint minus 1, as the start channel counts too:
// address 10 with 4 channels shows 10 to 13. Without a known footprint or a valid address the
// label is emptied, so no old range stays behind.
void CDMXPage::ShowChannels(const CDeviceEx& device) {
    const int footprint = KnownFootprint(device.DMXModes(), device.DMXModeIndex());
    const int first = device.DMXAddress();
    if (footprint == 0 || first < 1) {
        lblDMXChannels_->clear();
        return;
    }
    lblDMXChannels_->setText(footprint == 1
                                 ? tr("channel %1").arg(first)
                                 : tr("channels %1\u2013%2").arg(first).arg(first + footprint - 1));
}

// Failure and success take the same path: the result code goes into the report, and the page state
// is evaluated afterwards either way, because the write may have changed what counts as unapplied.
void CDMXPage::Apply(CDeviceEx& device) {
    const int result = device.WriteDMXSettings();
    window_.Report(DMXWriteReport(device, result));
    window_.EvaluatePageState();
}

bool CDMXPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtDMXAddress_ && event->type() == QEvent::FocusIn)
        edtDMXAddressEnter();
    // The event is passed on, not consumed, so the field still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

// Gives the change handlers their target, or null when nothing is selected, the device is not
// valid or this page does not show it. The handlers then drop the edit, so it cannot land in a
// device whose values are not on the page.
CDeviceEx* CDMXPage::ShownDevice() const {
    CDeviceEx* device = window_.SelectedDevice();
    if (!device || !window_.DeviceValid(device, true) || !window_.PageShows(this, device))
        return nullptr;
    return device;
}

void CDMXPage::edtDMXAddressChange() {
    // settingAddress_ covers the corrections made below and in ApplyFootprintRule, whose setText
    // would otherwise call this handler again from inside itself.
    if (window_.SuppressEvents() || settingAddress_)
        return;
    // A failed check took the keystroke back; that change came through here already.
    if (!integerCheck_.Check(edtDMXAddress_))
        return;
    CDeviceEx* device = ShownDevice();
    if (!device)
        return;
    bool number = false;
    int address = edtDMXAddress_->text().toInt(&number);
    // An empty field is no number and becomes 1, as does 0; a number above the limit becomes the
    // limit. With a maximum of 497, typing 600 gives 497. The corrected text is selected, so the
    // next digit replaces it.
    if (!number || address <= 0 || address > updownDMXAddress_->Maximum()) {
        address = number && address > 0 ? updownDMXAddress_->Maximum() : 1;
        SetAddressText(address);
        edtDMXAddress_->selectAll();
        Beep();
    }
    // The corrected address is stored, not the typed one, so field and device agree. The rule that
    // follows updates the warning, which depends on the address as well as on the mode.
    device->SetDMXAddress(address);
    ApplyFootprintRule(*device);
    window_.EvaluatePageState();
}

void CDMXPage::edtDMXAddressEnter() {
    // After the focus change, so a mouse click that gave the focus does not undo it.
    QTimer::singleShot(0, edtDMXAddress_, &QLineEdit::selectAll);
}

void CDMXPage::cmbDMXModesChange(int index) {
    if (window_.SuppressEvents())
        return;
    CDeviceEx* device = ShownDevice();
    if (!device)
        return;
    // A cleared selection, -1, is passed on as 0.
    device->SetDMXModeIndex(index + 1);
    // Must follow the new index: a wider mode lowers the highest start address and may pull the
    // present one down before the page state is evaluated.
    ApplyFootprintRule(*device);
    window_.EvaluatePageState();
}

void CDMXPage::cmbDMXSignalLossModesChange(int index) {
    if (window_.SuppressEvents())
        return;
    CDeviceEx* device = ShownDevice();
    // "not available" stands for no mode at all.
    if (!device || device->SignalLossModes().empty())
        return;
    device->SetSignalLossModeIndex(index + 1);
    window_.EvaluatePageState();
}

void CDMXPage::cmdSetDMXSettingsClick() {
    CDeviceEx* device = window_.SelectedDevice();
    if (device && window_.DeviceValid(device, false))
        Apply(*device);
}

// Sets the highest start address at which the whole mode still fits: 16 channels give 513 - 16 =
// 497, and 497 to 512 are exactly 16. An out-of-range footprint counts as 1 channel and allows
// 512. A footprint of 0, which also stands for no selected mode, allows 512 too but can raise the
// warning.
void CDMXPage::ApplyFootprintRule(CDeviceEx& device) {
    const auto& modes = device.DMXModes();
    const int mode = device.DMXModeIndex() - 1;
    int footprint = mode >= 0 && mode < static_cast<int>(modes.size()) ? modes[mode].footprint : 0;
    if (footprint > CDevice::kMaxFootprint || footprint < 0)
        footprint = 1;
    const int maximum = footprint == 0 ? kLastAddress : kLastAddress + 1 - footprint;
    updownDMXAddress_->SetRange(1, maximum);
    // At 498 only 15 channels are left, 498 to 512. With an unknown footprint the address is not
    // limited, only warned about.
    lblWarningDMXAddress_->setVisible(footprint == 0 && device.DMXAddress() >= 498);
    // SetAddressText keeps the change handler from running, so the device has to be given the
    // lowered address here as well.
    if (device.DMXAddress() > maximum) {
        SetAddressText(maximum);
        edtDMXAddress_->selectAll();
        edtDMXAddress_->setFocus();
        Beep();
        // What is written is what the page shows.
        device.SetDMXAddress(maximum);
    }
}

// setText emits textChanged before it returns, so the flag is up for exactly that call. Callers
// must update the device themselves.
void CDMXPage::SetAddressText(int address) {
    settingAddress_ = true;
    edtDMXAddress_->setText(QString::number(address));
    settingAddress_ = false;
}

// Works in steps that each end in a report on failure: the file mask from the program settings,
// the name made from mask and version, a read check, then opening. Only a successful open returns
// without a message.
void CDMXPage::cmdOpenDMXModesVersionClick() {
    CDeviceEx* device = window_.SelectedDevice();
    if (!device || !window_.DeviceValid(device, false))
        return;
    const QString mask = Text(window_.ProgramSettings().dmxModesFileMask);
    if (mask.isEmpty()) {
        const std::string text =
            tr("No DMX modes filemask defined! Unable to open DMX modes file!").toStdString();
        ReportOpenFailure(text, text);
        return;
    }
    QString name;
    // The name is filled in even on refusal as far as the message needs it, so it is declared
    // outside the call and shown to the user.
    if (!DMXModesFileName(mask, Text(device->DMXVersionText()), name)) {
        const std::string text = FormatText(
            qUtf8Printable(QCoreApplication::translate(
                "CDMXPage",
                "DMX modes file name %s leaves the doc folder! Unable to open DMX modes file!")),
            name.toStdString().c_str());
        ReportOpenFailure(text, text);
        return;
    }
    const QString path = DMXModesDocumentPath(QCoreApplication::applicationDirPath(), name);
    const std::string shown = path.toStdString();
    int error = 0;
    // Checking read access first gives a system error to name, such as a missing file or denied
    // permission. errno is copied at once, before another call can overwrite it. OpenDocument
    // reports its own error through the same variable.
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        error = errno;
    else if (OpenDocument(path, error))
        return;
    // A positive value is a system error number that strerror can explain; anything else is taken
    // as no program being set up for the file type.
    if (error > 0) {
        const char* reason = std::strerror(error);
        ReportOpenFailure(FormatText(qUtf8Printable(QCoreApplication::translate(
                                         "CDMXPage", "Unable to open %s. Error %d: %s")),
                                     shown.c_str(), error, reason),
                          FormatText(qUtf8Printable(QCoreApplication::translate(
                                         "CDMXPage", "Unable to open\n%s\n\nError %d: %s")),
                                     shown.c_str(), error, reason));
    } else {
        // The file is there and readable: what is missing is a program that opens it.
        const std::string suffix = QFileInfo(path).suffix().toStdString();
        // Two wordings of the same failure: a single line for the log and one with line breaks for
        // the box. The suffix is the part after the last dot, so a name ending in .html is
        // reported as html.
        ReportOpenFailure(
            FormatText(qUtf8Printable(QCoreApplication::translate(
                           "CDMXPage",
                           "Unable to open %s. No program that opens .%s files is set up on this "
                           "desktop: install one (for .html a web browser) or make one the "
                           "default.")),
                       shown.c_str(), suffix.c_str()),
            FormatText(qUtf8Printable(QCoreApplication::translate(
                           "CDMXPage",
                           "Unable to open\n%s\n\nNo program that opens .%s files is set up on "
                           "this desktop: install one (for .html a web browser) or make one the "
                           "default.")),
                       shown.c_str(), suffix.c_str()));
    }
}

// The log line is added before the box is shown, so it does not depend on the box being answered.
// window() is Qt's top-level widget of this page, used as the box's parent, and not the window_
// member.
void CDMXPage::ReportOpenFailure(const std::string& line, const std::string& box) {
    window_.Log().Add(ErrorLine(line));
    CMessageBox::Show(window(), box, SQuestion::kWarning);
}
