#include "CFleetPage.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/CMessageBox.h"
#include "app/COpenFileDlg.h"
#include "comm/ErrorSpace.h"
#include "csv/CsvText.h"
#include "history/HistoryErrors.h"
#include "history/HistoryFields.h"
#include "history/HistoryRows.h"

namespace {
// The shown columns; the export writes the CSV cells of the row, of which these are a part.
enum EColumn { kFlag, kFixture, kType, kFtdi, kLastSeen, kBench, kFirmware, kLastUpdate, kCount };
constexpr int kRowIndexRole = Qt::UserRole + 1;
constexpr int kReloadDelayMs = 300;

QString ShortTime(const QString& iso) {
    return iso.left(19).replace('T', ' ');
}
}  // namespace

CFleetPage::CFleetPage(QWidget* parent) : QWidget(parent) {
    setObjectName("tshFleet");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* filterLabel = new QLabel(tr("&Filter:"), this);
    edtFilter_ = new QLineEdit(this);
    edtFilter_->setObjectName("edtFleetFilter");
    edtFilter_->setClearButtonEnabled(true);
    filterLabel->setBuddy(edtFilter_);
    cmdExportCsv_ = new QPushButton(tr("&Export CSV..."), this);
    cmdExportCsv_->setObjectName("cmdExportFleetCsv");
    bar->addWidget(filterLabel);
    bar->addWidget(edtFilter_, 1);
    bar->addWidget(cmdExportCsv_);
    layout->addLayout(bar);

    lvFleet_ = new QTableWidget(0, kCount, this);
    lvFleet_->setObjectName("lvFleet");
    lvFleet_->setHorizontalHeaderLabels({"", tr("Fixture serial"), tr("Type"), tr("FTDI serial"),
                                         tr("Last seen (UTC)"), tr("Bench"), tr("Firmware"),
                                         tr("Last update")});
    lvFleet_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFleet_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFleet_->verticalHeader()->hide();
    lvFleet_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lvFleet_, 1);
    lblState_ = new QLabel(this);
    lblState_->setObjectName("lblFleetState");
    lblState_->setTextFormat(Qt::PlainText);
    lblState_->setWordWrap(true);
    layout->addWidget(lblState_);

    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    reload_->setInterval(kReloadDelayMs);
    connect(reload_, &QTimer::timeout, this, &CFleetPage::Reload);
    connect(edtFilter_, &QLineEdit::textChanged, this, &CFleetPage::ApplyFilter);
    connect(cmdExportCsv_, &QPushButton::clicked, this, &CFleetPage::cmdExportCsvClick);
}

void CFleetPage::SetHistoryFile(const QString& path) {
    path_ = path;
    Reload();
}

void CFleetPage::HistoryChanged() {
    // A large history takes a while to read: a hidden page does not read it for every burst.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    if (!reload_->isActive())
        reload_->start();
}

void CFleetPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_)
        Reload();
}

void CFleetPage::Reload() {
    stale_ = false;
    std::vector<SFleetRow> rows;
    CHistoryDatabase db;
    int rc = path_.isEmpty() ? history::kSwitchedOff : db.OpenForReading(path_);
    if (rc == history::kOk)
        rc = db.Fleet(rows);
    Fill(std::move(rows));
    if (rc != history::kOk)
        lblState_->setText(QString::fromStdString(GetErrorText(rc)) +
                           (db.Detail().isEmpty() ? QString() : ": " + db.Detail()));
}

void CFleetPage::Fill(std::vector<SFleetRow> rows) {
    SortFlaggedFirst(rows);
    rows_ = std::move(rows);
    lvFleet_->setSortingEnabled(false);
    lvFleet_->setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        const SFleetRow& fleet = rows_[row];
        const QString cells[kCount] = {
            LeftWithoutMainProgram(fleet) ? "!" : "",
            fleet.fixtureSerial,
            fleet.lastSeen.value(history::field::kType).toString(),
            fleet.ftdiSerial,
            ShortTime(fleet.lastSeenTime),
            fleet.lastSeenBench,
            fleet.lastSeen.value(history::field::kFirmwareVersion).toString(),
            fleet.lastUpdateTime.isEmpty()
                ? QString("-")
                : ShortTime(fleet.lastUpdateTime) + " " + LastUpdateSummary(fleet),
        };
        for (int column = 0; column < kCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setData(kRowIndexRole, row);
            if (column == kFlag && LeftWithoutMainProgram(fleet))
                item->setToolTip(tr("Left without a main program by its last update"));
            lvFleet_->setItem(row, column, item);
        }
    }
    lvFleet_->setSortingEnabled(true);
    lvFleet_->resizeColumnsToContents();
    const auto flagged = std::count_if(rows_.begin(), rows_.end(), LeftWithoutMainProgram);
    QString state = tr("%n fixture(s) in the history.", nullptr, static_cast<int>(rows_.size()));
    if (flagged > 0)
        state += " " + tr("%n left without a main program by the last update (marked !): run "
                          "the update again to complete it.",
                          nullptr, static_cast<int>(flagged));
    lblState_->setText(state);
    ApplyFilter();
}

void CFleetPage::ApplyFilter() {
    const QString filter = edtFilter_->text().trimmed();
    for (int row = 0; row < lvFleet_->rowCount(); ++row) {
        bool shown = filter.isEmpty();
        for (int column = 0; !shown && column < kCount; ++column)
            shown = lvFleet_->item(row, column)->text().contains(filter, Qt::CaseInsensitive);
        lvFleet_->setRowHidden(row, !shown);
    }
}

std::vector<std::vector<std::string>> CFleetPage::ShownRows() const {
    std::vector<std::vector<std::string>> shown;
    for (int row = 0; row < lvFleet_->rowCount(); ++row) {
        if (lvFleet_->isRowHidden(row))
            continue;
        const int index = lvFleet_->item(row, kFixture)->data(kRowIndexRole).toInt();
        shown.push_back(FleetCsvCells(rows_[index]));
    }
    return shown;
}

void CFleetPage::cmdExportCsvClick() {
    COpenFileDlg dialog;
    dialog.SetOwner(this);
    dialog.SetTitle(tr("Export CSV"));
    dialog.SetFilter(tr("CSV files (*.csv)") + "|*.csv|" + tr("All files") + "|*");
    dialog.SetSave(true);
    dialog.SetFileMustExist(false);
    dialog.SetFileName("fleet.csv");
    if (dialog.Run() != COpenFileDlg::kConfirmed)
        return;
    std::string text = CsvLine(FleetCsvHeader());
    for (const auto& cells : ShownRows())
        text += CsvLine(cells);
    QFile file(dialog.FileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.flush()) {
        CMessageBox::Show(
            this,
            tr("Could not write %1: %2").arg(dialog.FileName(), file.errorString()).toStdString(),
            SQuestion::kError);
        return;
    }
    lblState_->setText(
        tr("Exported %n fixture(s) to %1.", nullptr, static_cast<int>(ShownRows().size()))
            .arg(dialog.FileName()));
}
