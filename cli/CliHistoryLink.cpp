/*
 * Ties the session's device fleet to the history file: what the observer hears goes to the
 * recorder, whose callbacks collect its messages and poke the sync worker. Without a history file
 * the three pointers stay null, so Finish and the destructor have nothing to do. Finish takes the
 * chain down in order: stop listening, flush, print, then sync.
 */
#include "cli/CliHistoryLink.h"

#include "cli/CCliSession.h"
#include "cli/CliHistoryCommands.h"
#include "cli/CliHistoryServer.h"
#include "cli/TerminalText.h"
#include "device/CDeviceFleet.h"
#include "history/HistoryErrors.h"
#include "settings/UserSettings.h"

CCliHistoryLink::CCliHistoryLink(const SCliOptions& options, CDeviceFleet& fleet) : fleet_(fleet) {
    const SUserSettings user = CliUserSettings();
    std::string why;
    const std::string file = CliHistoryFile(options, user, why);
    if (file.empty())
        return;
    server_ = CliHistoryServer(options, user);
    if (!server_.empty())
        sync_ = std::make_unique<CHistorySyncWorker>(QString::fromStdString(file),
                                                     QString::fromStdString(server_), nullptr);
    recorder_ = std::make_unique<CHistoryRecorder>(
        QString::fromStdString(file),
        [this](const QString& line) {
            const std::lock_guard lock(mutex_);
            told_ << line;
        },
        [this] {
            if (sync_)
                sync_->Poke();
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
    // The observer was built on the recorder, so it goes first; being null afterwards, it also
    // keeps the destructor from removing it a second time.
    observer_.reset();
    recorder_.reset();  // writes what is queued
    const std::lock_guard lock(mutex_);
    for (const QString& line : told_)
        messages << "quantar: " << TerminalSafe(line.toStdString()) << std::endl;
    told_.clear();
    if (sync_) {
        // Runs after the recorder is gone, so the last queued events are already written when the
        // sync starts.
        const SHistorySyncReport report = sync_->SyncNow();
        sync_.reset();
        // A local file that failed was told by the recorder already.
        if (history::IsServerCode(report.code))
            TellHistorySyncProblem(report, server_, messages);
    }
}
