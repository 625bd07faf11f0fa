#include "CUpdateListView.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/ToolTipText.h"

namespace {
constexpr int kPgmIdRole = Qt::UserRole;
constexpr int kTickedRole = Qt::UserRole + 1;  // the tick as the program set it
enum EColumn { kComponent, kCurrent, kUpdate, kFile, kNote, kColumns };
// The least widths; a column is wider where its texts need it at the font in use.
constexpr int kLeastWidths[kColumns] = {160, 100, 100, 192, 100};

QColor Between(const QColor& a, const QColor& b, int partsOfA, int parts) {
    const auto mix = [&](int x, int y) { return (x * partsOfA + y * (parts - partsOfA)) / parts; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// Grid lines between the cells, as a report list has them, and the check box's edge, in
// colours between the text and the base, so both show on a light and on a dark base: many
// desktop styles draw the box's edge a shade off the window colour, which vanishes on a dark
// base. The lines are drawn here: a style sheet would take the boxes from the desktop's style.
class CGridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QColor text = option.palette.color(QPalette::Text);
        const QColor base = option.palette.color(QPalette::Base);
        painter->save();
        painter->setPen(Between(text, base, 1, 4));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (item.features & QStyleOptionViewItem::HasCheckIndicator) {
            const QWidget* view = item.widget;
            QStyle* style = view ? view->style() : QApplication::style();
            const QRect box =
                style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, view);
            painter->setPen(Between(text, base, 2, 3));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(box.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};
}  // namespace

CUpdateListView::CUpdateListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("lvUpdates");
    setColumnCount(kColumns);
    setHeaderLabels(
        {tr("Component"), tr("Current version"), tr("Update version"), tr("File"), tr("Note")});
    for (int column = 0; column < kColumns; ++column)
        setColumnWidth(column, kLeastWidths[column]);
    headerItem()->setTextAlignment(kCurrent, Qt::AlignCenter);
    headerItem()->setTextAlignment(kUpdate, Qt::AlignCenter);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CGridDelegate(this));
    connect(this, &QTreeWidget::itemChanged, this, &CUpdateListView::ItemChanged);
}

void CUpdateListView::Fill(const std::vector<SUpdateRow>& rows) {
    programChange_ = true;
    clear();
    QList<QTreeWidgetItem*> items;
    for (const SUpdateRow& row : rows) {
        auto* item =
            new QTreeWidgetItem({row.component, row.current, row.update, row.file, row.note});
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
    FitColumns();
}

void CUpdateListView::FitColumns() {
    for (int column = 0; column < kColumns; ++column)
        setColumnWidth(column, std::max({kLeastWidths[column], sizeHintForColumn(column),
                                         header()->sectionSizeHint(column)}));
}

void CUpdateListView::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitColumns();
}

void CUpdateListView::SetRow(const SUpdateRow& row, bool withTick) {
    QTreeWidgetItem* item = Find(row.pgmId);
    if (!item)
        return;
    programChange_ = true;
    item->setText(kCurrent, row.current);
    item->setText(kNote, row.note);
    if (withTick)
        SetCheck(item, row.ticked);
    SetTip(item, row.tip);
    programChange_ = false;
    FitColumns();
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
