// The window's service history: a recorder heard by the fleet, and the pages that read it.
#include "app/CFleetPage.h"
#include "app/CHistoryPage.h"
#include "app/CMessageBox.h"
#include "app/TfrmMain.h"
#include "app/ToolTipText.h"

#include <QLabel>
#include <QStatusBar>

#include "history/CHistoryObserver.h"
#include "history/CHistoryRecorder.h"
#include "history/CHistorySyncWorker.h"
#include "history/HistoryErrors.h"
#include "history/HistoryLocation.h"
#include "history/HistoryServerUrl.h"
#include "history/HistorySyncState.h"

void TfrmMain::StartHistory() {
    const SHistoryLocation location =
        HistoryLocation(settings_, options_.historyFile, options_.noHistory);
    const QString file = QString::fromStdString(location.file);
    tshFleet_->SetHistoryFile(file);
    tshHistory_->SetHistoryFile(file);
    StartHistorySync(file);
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
            if (historySync_)
                historySync_->Poke();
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

void TfrmMain::StartHistorySync(const QString& file) {
    historyState_ = new QLabel(statusBar());
    historyState_->setObjectName("stbHistoryState");
    historyState_->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(historyState_);
    const QString server = QString::fromStdString(
        options_.historyServer.empty() ? settings_.historyServer : options_.historyServer);
    if (file.isEmpty() || server.isEmpty()) {
        historyState_->setText(tr("History: local only"));
        return;
    }
    historyServerShown_ = HistoryServerUrlForDisplay(server);
    historyState_->setText(tr("History: syncing with %1").arg(historyServerShown_));
    historySync_ = std::make_unique<CHistorySyncWorker>(
        file, server, [this](const SHistorySyncReport& report) {
            QMetaObject::invokeMethod(
                this, [this, report] { HistorySynced(report); }, Qt::QueuedConnection);
        });
}

// The status bar always shows how the history stands; the log tells the server lost and
// found again, once each, never once per event.
void TfrmMain::HistorySynced(const SHistorySyncReport& report) {
    historyState_->setText(HistorySyncStateText(report, true));
    const QString problem = report.code == history::kOk
                                ? QString()
                                : HistorySyncProblemText(report, historyServerShown_);
    // The server's own error text and the URL come from outside: a tip shows them as they are.
    historyState_->setToolTip(EscapedToolTip(problem.isEmpty() ? historyServerShown_ : problem));
    if (report.received > 0) {
        tshFleet_->HistoryChanged();
        tshHistory_->HistoryChanged();
    }
    // A local file that failed is told by the recorder already.
    if (report.code == historySyncCode_ ||
        !(report.code == history::kOk || history::IsServerCode(report.code)))
        return;
    if (report.code != history::kOk)
        log_.Add(problem.toStdString(), logcolour::kRed);
    else
        log_.Add(tr("The history is synced with %1 again.").arg(historyServerShown_).toStdString());
    historySyncCode_ = report.code;
}
