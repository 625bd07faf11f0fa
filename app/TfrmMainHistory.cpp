// The window's service history: a recorder heard by the fleet, and the pages that read it.
#include "app/CFleetPage.h"
#include "app/CHistoryPage.h"
#include "app/CMessageBox.h"
#include "app/TfrmMain.h"
#include "history/CHistoryObserver.h"
#include "history/CHistoryRecorder.h"
#include "history/HistoryLocation.h"

void TfrmMain::StartHistory() {
    const SHistoryLocation location =
        HistoryLocation(settings_, options_.historyFile, options_.noHistory);
    const QString file = QString::fromStdString(location.file);
    tshFleet_->SetHistoryFile(file);
    tshHistory_->SetHistoryFile(file);
    if (file.isEmpty()) {
        log_.Add(tr("No service history is kept: %1.").arg(QString::fromStdString(location.why)));
        return;
    }
    // The recorder's thread hands its news to this one.
    history_ = std::make_unique<CHistoryRecorder>(
        file,
        [this](const QString& line) {
            QMetaObject::invokeMethod(
                this, [this, line] { HistoryFailed(line); }, Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    tshFleet_->HistoryChanged();
                    tshHistory_->HistoryChanged();
                },
                Qt::QueuedConnection);
        });
    historyObserver_ = std::make_unique<CHistoryObserver>(
        *history_, CurrentHistoryOrigin(QString::fromStdString(settings_.benchName),
                                        "quantar-manager", QStringLiteral(QUANTAR_VERSION)));
    fleet_.AddObserver(*historyObserver_);
}

// Told in the log each time, in a box once a run: the work on the fixtures goes on.
void TfrmMain::HistoryFailed(const QString& line) {
    log_.Add(line.toStdString(), logcolour::kRed);
    if (historyFailureShown_)
        return;
    historyFailureShown_ = true;
    CMessageBox::Show(this, line.toStdString(), SQuestion::kWarning);
}
