#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <vector>

// One row of lvUpdates as the page shows it.
struct SUpdateRow {
    uint16_t pgmId = 0;
    QString component;
    QString current;
    QString update;
    QString file;
    QString note;  // what keeps the component from an update, if anything
    QString tip;
    bool ticked = false;
};

// lvUpdates: the update list as a read-only report with check boxes, one row per component,
// found by its PgmId. Only the program sets a tick: a click is turned back at once and
// handed on as TickRequested, after the click's own handling has ended, so the handler may
// ask its questions and even refill the list.
class CUpdateListView : public QTreeWidget {
    Q_OBJECT

  public:
    explicit CUpdateListView(QWidget* parent = nullptr);

    void Fill(const std::vector<SUpdateRow>& rows);
    // Renews the current version, the note and the tip of the row; its tick too when withTick.
    void SetRow(const SUpdateRow& row, bool withTick);
    void SetTicked(uint16_t pgmId, bool ticked, const QString& tip);
    bool HasRow(uint16_t pgmId) const { return Find(pgmId) != nullptr; }
    bool Ticked(uint16_t pgmId) const;
    bool AnyTicked() const;

  signals:
    void TickRequested(uint16_t pgmId, bool ticked);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // Each column at least its least width, wider where its texts need it.
    void FitColumns();
    QTreeWidgetItem* Find(uint16_t pgmId) const;
    void ItemChanged(QTreeWidgetItem* item, int column);
    void SetTip(QTreeWidgetItem* item, const QString& tip);
    void SetCheck(QTreeWidgetItem* item, bool ticked);

    bool programChange_ = false;
};
