#include "main/ScreenshotRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <iostream>

#include "app/CMessageBox.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

CScreenshotRun::~CScreenshotRun() {
    // The scratch folder is removed with this object; leave it first.
    if (!previousCurrent_.isEmpty())
        QDir::setCurrent(previousCurrent_);
}

bool CScreenshotRun::Prepare(const QString& folder, SWindowOptions& options, std::string& error) {
    if (!scratch_.isValid()) {
        error = tr("Cannot create a scratch folder: %1").arg(scratch_.errorString()).toStdString();
        return false;
    }
    scratchPath_ = scratch_.path();
    folder_ = QDir(folder).absolutePath();
    const QDir scratch(scratchPath_);
    const QString settingsFolder = scratch.filePath("settings/");
    if (!QDir().mkpath(settingsFolder) || !scratch.mkpath(shownfolder::kUpdates)) {
        error = tr("Cannot fill the scratch folder %1").arg(scratchPath_).toStdString();
        return false;
    }
    CopyExampleUpdates(FindShippedDataFolder());

    CUserSettingsFile settings(settingsFolder.toStdString());
    if (!settings.WriteString(userkey::kUpdatePath, shownfolder::kUpdates)) {
        error = settings.LastError();
        return false;
    }
    options.userSettingsFolder = settingsFolder.toStdString();
    options.documentsFolder = shownfolder::kDocuments;
    options.messagesFolder = shownfolder::kMessages;
    if (!options.traceFile.empty())
        options.traceFile =
            QFileInfo(QString::fromStdString(options.traceFile)).absoluteFilePath().toStdString();
    // No box may wait for an answer.
    CMessageBox::SetAnswerByDefault(true);

    previousCurrent_ = QDir::currentPath();
    if (!QDir::setCurrent(scratchPath_)) {
        previousCurrent_.clear();
        error = tr("Cannot enter the scratch folder %1").arg(scratchPath_).toStdString();
        return false;
    }
    return true;
}

// The shipped example update files, so the update pages have something to list.
void CScreenshotRun::CopyExampleUpdates(const std::string& dataFolder) const {
    if (dataFolder.empty())
        return;
    const QDir examples(QString::fromStdString(dataFolder) + "/updates");
    const QDir target(QDir(scratchPath_).filePath(shownfolder::kUpdates));
    for (const QFileInfo& file : examples.entryInfoList({"*.ini", "*.hey"}, QDir::Files))
        QFile::copy(file.absoluteFilePath(), target.filePath(file.fileName()));
}

namespace {
// The version checks that follow a fixture's init, and the status bar that tells of them,
// have ended once every device stayed idle for a while.
bool WaitUntilQuiet(TfrmMain& window, int quietMs, int timeoutMs) {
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
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
}  // namespace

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
