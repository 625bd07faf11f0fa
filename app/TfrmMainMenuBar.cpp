// The menu bar: File, Fixture (the tree's context menu for the selected fixture), Help; and
// the title, which names the fixture and page shown.
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QUrl>

#include "app/CMessageBox.h"
#include "app/CSupportBundleSave.h"
#include "app/TfrmMain.h"
#include "wire/ProgramIds.h"

namespace {
// The README as installed beside the program (bin/ and share/doc/), else the manual page.
QUrl UsagePage() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString readme =
        QDir::cleanPath(programFolder.filePath("../share/doc/quantar-manager/README.md"));
    if (QFileInfo(readme).isFile())
        return QUrl::fromLocalFile(readme);
    return QUrl("man:quantar-manager(1)");
}

// A key the window's own shortcut takes, shown beside the item.
void ShowKey(QAction* action, const QKeySequence& key) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
}
}  // namespace

void TfrmMain::BuildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("mnuMain");

    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName("mnuFile");
    file->addAction(mnuSaveSupportBundle_);
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"));
    quit->setObjectName("mnuQuit");
    ShowKey(quit, QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(file, &QMenu::aboutToShow, this,
            [this] { mnuSaveSupportBundle_->setEnabled(!bundleSave_->Running()); });

    mnuFixture_ = bar->addMenu(tr("F&ixture"));
    mnuFixture_->setObjectName("mnuFixture");
    for (QAction* action : {mnuRemoveDevice_, mnuRefreshDevice_, mnuSetFactorySettings_,
                            mnuIdentifyDevice_, mnuRestartDevice_, mnuReconnect_})
        mnuFixture_->addAction(action);
    // The actions act on the selected fixture, not on one a context menu was opened for.
    connect(mnuFixture_, &QMenu::aboutToShow, this, [this] {
        menuDevice_ = nullptr;
        QTreeWidgetItem* top = TopLevelNode(tvMain_->currentItem());
        EnableFixtureActions(top == programNode_ ? nullptr : NodeDevice(top), top);
    });

    QMenu* help = bar->addMenu(tr("&Help"));
    help->setObjectName("mnuHelp");
    QAction* usage = help->addAction(tr("&Usage"));
    usage->setObjectName("mnuUsage");
    // F1 works wherever the focus is in the window, the menu closed.
    usage->setShortcut(QKeySequence::HelpContents);
    usage->setShortcutContext(Qt::WindowShortcut);
    addAction(usage);
    connect(usage, &QAction::triggered, this, &TfrmMain::ShowUsage);
    QAction* about = help->addAction(tr("&About %1").arg("Quantar Manager"));
    about->setObjectName("mnuAbout");
    connect(about, &QAction::triggered, this, [this] {
        if (programNode_)
            tvMain_->setCurrentItem(programNode_);
    });
}

void TfrmMain::EnableFixtureActions(CDeviceEx* device, QTreeWidgetItem* top) {
    const bool idle = device && DeviceValid(device, true) && !device->IsBusy();
    // The name is the fixture's: an "&" in it is a character, not a shortcut mark.
    mnuRemoveDevice_->setText(device && top ? tr("Remove %1").arg(top->text(0).replace('&', "&&"))
                                            : tr("Remove"));
    mnuRemoveDevice_->setEnabled(idle);
    mnuRefreshDevice_->setEnabled(idle);
    if (!device) {
        for (QAction* action :
             {mnuSetFactorySettings_, mnuIdentifyDevice_, mnuRestartDevice_, mnuReconnect_})
            action->setEnabled(false);
        return;
    }
    const SDeviceCapabilities& can = device->Capabilities();
    mnuSetFactorySettings_->setEnabled(can.factoryReset && idle);
    mnuIdentifyDevice_->setEnabled(
        (can.newIdentify || device->RunningPgmId() == pgm::kMainProgram) && idle);
    mnuRestartDevice_->setEnabled(idle);
    mnuReconnect_->setEnabled(idle);
}

void TfrmMain::ShowUsage() {
    const QUrl page = UsagePage();
    if (QDesktopServices::openUrl(page))
        return;
    CMessageBox::Show(this,
                      tr("The usage page could not be opened (%1). The command \"man "
                         "quantar-manager\" shows it in a terminal.")
                          .arg(page.toString())
                          .toStdString(),
                      SQuestion::kInformation);
}

void TfrmMain::UpdateTitle() {
    if (closing_)
        return;
    // The fixture and page shown, as the header names them, without the program's own name
    // for its fixed pages; while the shown fixture updates, its total first.
    QStringList shown;
    for (QTreeWidgetItem* node = tvMain_->currentItem(); node; node = node->parent())
        if (node != programNode_)
            shown.prepend(node->text(0));
    shown << caption_;
    QString title = shown.join(" - ");
    CDeviceEx* device = selectedDevice_;
    if (device && fleet_.Contains(device) && device->UpdateRunning()) {
        int total = -1;
        device->WithProgress(CProgressLock::kFrontEndWait,
                             [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
                                 if (progress.updating)
                                     total = progress.totalProgress;
                             });
        if (total >= 0)
            title = tr("%1 % - %2").arg(total / 10).arg(title);
    }
    if (title != windowTitle())
        setWindowTitle(title);
}
