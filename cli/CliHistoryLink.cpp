#include "cli/CliHistoryLink.h"

#include "cli/CCliSession.h"
#include "cli/CliHistoryCommands.h"
#include "cli/TerminalText.h"
#include "device/CDeviceFleet.h"
#include "settings/KnownFolders.h"
#include "settings/UserSettings.h"

CCliHistoryLink::CCliHistoryLink(const SCliOptions& options, CDeviceFleet& fleet) : fleet_(fleet) {
    std::string why;
    const std::string file = CliHistoryFile(options, why);
    if (file.empty())
        return;
    int error = 0;
    const SUserSettings user = CUserSettingsFile(UserSettingsFolder())
                                   .Load(KnownFolder(EKnownFolder::kDocuments, false, error));
    recorder_ = std::make_unique<CHistoryRecorder>(QString::fromStdString(file),
                                                   [this](const QString& line) {
                                                       const std::lock_guard lock(mutex_);
                                                       told_ << line;
                                                   });
    observer_ = std::make_unique<CHistoryObserver>(
        *recorder_, CurrentHistoryOrigin(QString::fromStdString(user.benchName), "quantar",
                                         QStringLiteral(QUANTAR_VERSION)));
    fleet_.AddObserver(*observer_);
}

CCliHistoryLink::~CCliHistoryLink() {
    if (observer_)
        fleet_.RemoveObserver(*observer_);
}

void CCliHistoryLink::Finish(std::ostream& messages) {
    if (observer_)
        fleet_.RemoveObserver(*observer_);
    observer_.reset();
    recorder_.reset();  // writes what is queued
    const std::lock_guard lock(mutex_);
    for (const QString& line : told_)
        messages << "quantar: " << TerminalSafe(line.toStdString()) << std::endl;
    told_.clear();
}
