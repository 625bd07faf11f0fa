#include "CUpdateListView.h"

#include <QHeaderView>

#include "app/ToolTipText.h"

namespace {
constexpr int kPgmIdRole = Qt::UserRole;
constexpr int kTickedRole = Qt::UserRole + 1;  // the tick as the program set it
enum EColumn { kComponent, kCurrent, kUpdate, kFile, kColumns };
}  // namespace

CUpdateListView::CUpdateListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("lvUpdates");
    setColumnCount(kColumns);
    setHeaderLabels({tr("Component"), tr("Current version"), tr("Update version"), tr("File")});
    setColumnWidth(kComponent, 160);
    setColumnWidth(kCurrent, 100);
    setColumnWidth(kUpdate, 100);
    setColumnWidth(kFile, 192);
    headerItem()->setTextAlignment(kCurrent, Qt::AlignCenter);
    headerItem()->setTextAlignment(kUpdate, Qt::AlignCenter);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Grid lines between the cells, as a report list has them.
    setStyleSheet(
        "QTreeWidget::item { border-right: 1px solid palette(midlight); "
        "border-bottom: 1px solid palette(midlight); }");
    connect(this, &QTreeWidget::itemChanged, this, &CUpdateListView::ItemChanged);
}

void CUpdateListView::Fill(const std::vector<SUpdateRow>& rows) {
    programChange_ = true;
    clear();
    QList<QTreeWidgetItem*> items;
    for (const SUpdateRow& row : rows) {
        auto* item = new QTreeWidgetItem({row.component, row.current, row.update, row.file});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setTextAlignment(kCurrent, Qt::AlignCenter);
        item->setTextAlignment(kUpdate, Qt::AlignCenter);
        item->setData(kComponent, kPgmIdRole, row.pgmId);
        SetCheck(item, row.ticked);
        SetTip(item, row.tip);
        items.append(item);
    }
    addTopLevelItems(items);
    programChange_ = false;
}

void CUpdateListView::SetRow(const SUpdateRow& row, bool withTick) {
    QTreeWidgetItem* item = Find(row.pgmId);
    if (!item)
        return;
    programChange_ = true;
    item->setText(kCurrent, row.current);
    if (withTick)
        SetCheck(item, row.ticked);
    SetTip(item, row.tip);
    programChange_ = false;
}

void CUpdateListView::SetTicked(uint16_t pgmId, bool ticked, const QString& tip) {
    QTreeWidgetItem* item = Find(pgmId);
    if (!item)
        return;
    programChange_ = true;
    SetCheck(item, ticked);
    SetTip(item, tip);
    programChange_ = false;
}

bool CUpdateListView::Ticked(uint16_t pgmId) const {
    const QTreeWidgetItem* item = Find(pgmId);
    return item && item->checkState(kComponent) == Qt::Checked;
}

bool CUpdateListView::AnyTicked() const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->checkState(kComponent) == Qt::Checked)
            return true;
    return false;
}

QTreeWidgetItem* CUpdateListView::Find(uint16_t pgmId) const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(kComponent, kPgmIdRole).toUInt() == pgmId)
            return topLevelItem(i);
    return nullptr;
}

void CUpdateListView::SetCheck(QTreeWidgetItem* item, bool ticked) {
    item->setData(kComponent, kTickedRole, ticked);
    item->setCheckState(kComponent, ticked ? Qt::Checked : Qt::Unchecked);
}

void CUpdateListView::SetTip(QTreeWidgetItem* item, const QString& tip) {
    // The dates and times come from files and fixtures.
    const QString html = EscapedToolTip(tip);
    for (int column = 0; column < kColumns; ++column)
        item->setToolTip(column, html);
}

void CUpdateListView::ItemChanged(QTreeWidgetItem* item, int column) {
    if (programChange_ || column != kComponent)
        return;
    const bool wanted = item->checkState(kComponent) == Qt::Checked;
    const bool set = item->data(kComponent, kTickedRole).toBool();
    if (wanted == set)
        return;  // another change of the row
    programChange_ = true;
    item->setCheckState(kComponent, set ? Qt::Checked : Qt::Unchecked);
    programChange_ = false;
    const auto pgmId = static_cast<uint16_t>(item->data(kComponent, kPgmIdRole).toUInt());
    QMetaObject::invokeMethod(
        this, [this, pgmId, wanted] { emit TickRequested(pgmId, wanted); }, Qt::QueuedConnection);
}
