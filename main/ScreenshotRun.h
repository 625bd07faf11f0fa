#pragma once

#include <QCoreApplication>
#include <QPalette>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "app/TfrmMain.h"

// A screenshot run works in a scratch folder of its own, removed at the end, so nothing of
// the user's is read or written. The folders it shows are texts relative to the scratch
// folder ("~/Documents/Quantar Manager/"), so the pictures show folders as a user would have
// them and no path of this machine.
class CScreenshotRun {
    Q_DECLARE_TR_FUNCTIONS(CScreenshotRun)

  public:
    CScreenshotRun() = default;
    ~CScreenshotRun();
    CScreenshotRun(const CScreenshotRun&) = delete;
    CScreenshotRun& operator=(const CScreenshotRun&) = delete;

    // Points the options at the scratch folder and enters it; pictures go to folder. Call it
    // after every relative path of the command line was resolved.
    bool Prepare(const QString& folder, SWindowOptions& options, std::string& error);
    // Shows the window at picture size, waits for the fixtures and writes the pictures.
    int Render(TfrmMain& window);

    const QString& Scratch() const { return scratchPath_; }

  private:
    void CopyExampleUpdates(const std::string& dataFolder) const;

    QTemporaryDir scratch_;
    QString scratchPath_;
    QString folder_;
    QString previousCurrent_;
};

// Draws the window with the Fusion style, in its own light palette ("light") or in a dark one
// ("dark"); false for another name.
bool UseScreenshotPalette(const std::string& name);
QPalette DarkPalette();

// The folders the pictures show.
namespace shownfolder {
constexpr const char* kDocuments = "~/Documents/Quantar Manager/";
constexpr const char* kUpdates = "~/Documents/Quantar Manager/Updates/";
constexpr const char* kMessages = "~/.local/state/quantar-manager/";
}  // namespace shownfolder
