#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "history/CHistoryDatabase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// tshFleet, under the fixed node: one row per fixture the history has seen, sortable, with a
// filter box and "Export CSV...". It reads the history file again when told that events
// were added.
class CFleetPage : public QWidget {
    Q_OBJECT

  public:
    explicit CFleetPage(QWidget* parent = nullptr);

    // The history file to read; empty: the history is switched off.
    void SetHistoryFile(const QString& path);
    // Events were added: the table is read again shortly after (one read for a burst), or
    // when the page is shown next.
    void HistoryChanged();
    // Reads the history now.
    void Reload();

    // The rows as shown (filter and sort applied), as their CSV cells.
    std::vector<std::vector<std::string>> ShownRows() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Fill(std::vector<SFleetRow> rows);
    void ApplyFilter();
    void cmdExportCsvClick();

    QString path_;
    std::vector<SFleetRow> rows_;
    QLineEdit* edtFilter_;
    QTableWidget* lvFleet_;
    QLabel* lblState_;
    QPushButton* cmdExportCsv_;
    QTimer* reload_;
    bool stale_ = false;  // events came while the page was hidden
};
