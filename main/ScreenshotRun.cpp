/*
 * Draws the window's pages into picture files while settings, history and shown folders lie in a
 * temporary folder. Prepare fills that folder, rewrites the window options and makes it the
 * current folder, so it has to run before a window is made from those options. Render then shows
 * the window, waits for the devices to settle and writes the pictures. The destructor goes back to
 * the folder that was current before. The palette functions stand apart from this and set the look
 * of the whole application.
 */
#include "main/ScreenshotRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <iostream>

#include "app/CMessageBox.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

// This body runs before the member scratch_ is destroyed, so the process has left the folder by
// the time it is removed. An empty previousCurrent_ means that it was never entered.
CScreenshotRun::~CScreenshotRun() {
    // The scratch folder is removed with this object; leave it first.
    if (!previousCurrent_.isEmpty())
        QDir::setCurrent(previousCurrent_);
}

// On failure error is set and the current folder is unchanged, but options may already be partly
// rewritten.
bool CScreenshotRun::Prepare(const QString& folder, SWindowOptions& options, std::string& error) {
    if (!scratch_.isValid()) {
        error = tr("Cannot create a scratch folder: %1").arg(scratch_.errorString()).toStdString();
        return false;
    }
    scratchPath_ = scratch_.path();
    // Made absolute while the user's folder is still current. A relative name would later lead
    // into the scratch folder, and the pictures would vanish with it.
    folder_ = QDir(folder).absolutePath();
    const QDir scratch(scratchPath_);
    const QString settingsFolder = scratch.filePath("settings/");
    // Qt does not expand the "~" in kUpdates: it becomes a plain folder of that name inside the
    // scratch folder.
    if (!QDir().mkpath(settingsFolder) || !scratch.mkpath(shownfolder::kUpdates)) {
        error = tr("Cannot fill the scratch folder %1").arg(scratchPath_).toStdString();
        return false;
    }
    CopyExampleUpdates(FindShippedDataFolder());

    CUserSettingsFile settings(settingsFolder.toStdString());
    // The stored text is relative and leads to the folder made above only while the scratch folder
    // is the current one.
    if (!settings.WriteString(userkey::kUpdatePath, shownfolder::kUpdates)) {
        error = settings.LastError();
        return false;
    }
    options.userSettingsFolder = settingsFolder.toStdString();
    options.documentsFolder = shownfolder::kDocuments;
    options.messagesFolder = shownfolder::kMessages;
    // The pictures show what this run records, in a history of its own.
    options.historyFile = scratch.filePath("history.sqlite").toStdString();
    // Overrides a --no-history of the command line.
    options.noHistory = false;
    // The trace stays where the user asked for it, so its path too is fixed before the current
    // folder changes.
    if (!options.traceFile.empty())
        options.traceFile =
            QFileInfo(QString::fromStdString(options.traceFile)).absoluteFilePath().toStdString();
    // No box may wait for an answer.
    CMessageBox::SetAnswerByDefault(true);

    previousCurrent_ = QDir::currentPath();
    if (!QDir::setCurrent(scratchPath_)) {
        // Cleared so that the destructor does not change folders after a failed entry.
        previousCurrent_.clear();
        error = tr("Cannot enter the scratch folder %1").arg(scratchPath_).toStdString();
        return false;
    }
    return true;
}

// The shipped example update files, so the update pages have something to list.
void CScreenshotRun::CopyExampleUpdates(const std::string& dataFolder) const {
    // An empty name would otherwise make the path "/updates", at the root of the file system.
    if (dataFolder.empty())
        return;
    const QDir examples(QString::fromStdString(dataFolder) + "/updates");
    const QDir target(QDir(scratchPath_).filePath(shownfolder::kUpdates));
    // A file that cannot be copied is passed over, as the result of copy is not looked at.
    for (const QFileInfo& file : examples.entryInfoList({"*.ini", "*.hey"}, QDir::Files))
        QFile::copy(file.absoluteFilePath(), target.filePath(file.fileName()));
}

QPalette DarkPalette() {
    // The colours of a common dark desktop theme.
    const QColor window(0x35, 0x35, 0x35), base(0x24, 0x24, 0x24), text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x80);
    QPalette p(text, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2e, 0x2e, 0x2e));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    p.setColor(QPalette::ToolTipBase, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    // Has to come after the calls above: setColor without a group sets the role for every group,
    // the disabled one included, and would overwrite these.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

// Also false when Qt cannot create the Fusion style. In both cases style and palette stay as they
// were.
bool UseScreenshotPalette(const std::string& name) {
    if (name != "light" && name != "dark")
        return false;
    QStyle* fusion = QStyleFactory::create("Fusion");
    if (!fusion)
        return false;
    // The application owns the style from here on, so it must not be deleted.
    QApplication::setStyle(fusion);
    QApplication::setPalette(name == "dark" ? DarkPalette() : fusion->standardPalette());
    return true;
}

namespace {
// The version checks that follow a fixture's init, and the status bar that tells of them,
// have ended once every device stayed idle for a while.
bool WaitUntilQuiet(TfrmMain& window, int quietMs, int timeoutMs) {
    // One clock runs for the whole wait, the other restarts whenever a device is busy. With
    // quietMs 1500 and a device busy until second 4, the wait ends at about 5.5 seconds. Without
    // devices it ends after 1.5.
    QElapsedTimer waited, quiet;
    waited.start();
    quiet.start();
    while (quiet.elapsed() < quietMs) {
        if (waited.elapsed() > timeoutMs)
            return false;
        const auto& devices = window.Devices();
        if (std::any_of(devices.begin(), devices.end(),
                        [](const auto& device) { return device->IsBusy(); }))
            quiet.restart();
        // A short event loop instead of a sleep, so that the window and its timers go on while
        // this waits.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
}  // namespace

// Running out of time only prints a warning, and the pictures are still written. When
// WaitForFixtures fails, the quiet wait is skipped. The result is 1 only when the pictures could
// not be rendered.
int CScreenshotRun::Render(TfrmMain& window) {
    window.resize(1100, 720);
    window.show();
    if (!window.WaitForFixtures(30000) || !WaitUntilQuiet(window, 1500, 60000))
        std::cerr << tr("Not every fixture was read in time.").toStdString() << std::endl;
    QString error;
    if (!window.RenderScreenshots(folder_, error)) {
        std::cerr << error.toStdString() << std::endl;
        return 1;
    }
    return 0;
}
