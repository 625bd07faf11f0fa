#include "CHistoryPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "comm/ErrorSpace.h"
#include "comm/SerialItem.h"
#include "device/CDeviceEx.h"
#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "history/HistorySummary.h"

namespace {
constexpr int kReloadDelayMs = 300;
constexpr int kIndexRole = Qt::UserRole + 1;
const char* const kKinds[] = {history::kind::kSeen,    history::kind::kSettings,
                              history::kind::kLogRead, history::kind::kAction,
                              history::kind::kUpdate,  history::kind::kUpdateComponent,
                              history::kind::kLost};
}  // namespace

CHistoryPage::CHistoryPage(QWidget* parent) : CFixturePage(parent) {
    setObjectName("tshHistory");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* kindLabel = new QLabel(tr("&Kind:"), this);
    cmbKind_ = new QComboBox(this);
    cmbKind_->setObjectName("cmbHistoryKind");
    cmbKind_->addItem(tr("All kinds"));
    for (const char* kind : kKinds)
        cmbKind_->addItem(QString::fromLatin1(kind), QString::fromLatin1(kind));
    kindLabel->setBuddy(cmbKind_);
    bar->addWidget(kindLabel);
    bar->addWidget(cmbKind_);
    bar->addStretch(1);
    layout->addLayout(bar);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    lvHistory_ = new QTreeWidget(splitter);
    lvHistory_->setObjectName("lvHistory");
    lvHistory_->setRootIsDecorated(false);
    lvHistory_->setHeaderLabels(
        {tr("Time (UTC)"), tr("Kind"), tr("What"), tr("Bench"), tr("User")});
    lvHistory_->setUniformRowHeights(true);
    edtDetails_ = new QPlainTextEdit(splitter);
    edtDetails_->setObjectName("edtHistoryDetails");
    edtDetails_->setReadOnly(true);
    edtDetails_->setLineWrapMode(QPlainTextEdit::NoWrap);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    lblState_ = new QLabel(this);
    lblState_->setObjectName("lblHistoryState");
    lblState_->setTextFormat(Qt::PlainText);
    layout->addWidget(lblState_);

    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    reload_->setInterval(kReloadDelayMs);
    connect(reload_, &QTimer::timeout, this, &CHistoryPage::Reload);
    connect(cmbKind_, &QComboBox::currentIndexChanged, this, &CHistoryPage::Reload);
    connect(lvHistory_, &QTreeWidget::currentItemChanged, this, &CHistoryPage::ShowDetails);
}

void CHistoryPage::SetHistoryFile(const QString& path) {
    path_ = path;
    Reload();
}

void CHistoryPage::Fill(CDeviceEx& device) {
    ShowFixture(QString::fromStdString(device.SerialNumber(ESerial::kFixture)),
                QString::fromStdString(device.GetFTDISerial()));
}

void CHistoryPage::ShowFixture(const QString& fixtureSerial, const QString& ftdiSerial) {
    fixtureSerial_ = fixtureSerial.trimmed();
    ftdiSerial_ = ftdiSerial;
    Reload();
}

void CHistoryPage::HistoryChanged() {
    if (isVisible() && !reload_->isActive())
        reload_->start();
}

void CHistoryPage::Reload() {
    SHistoryFilter filter;
    if (!fixtureSerial_.isEmpty())
        filter.fixtureSerial = fixtureSerial_;
    else
        filter.ftdiSerial = ftdiSerial_;
    if (const QString kind = cmbKind_->currentData().toString(); !kind.isEmpty())
        filter.kinds = {kind};
    events_.clear();
    CHistoryDatabase db;
    int rc = path_.isEmpty() ? history::kSwitchedOff : db.OpenForReading(path_);
    const bool known = !filter.fixtureSerial.isEmpty() || !filter.ftdiSerial.isEmpty();
    if (rc == history::kOk && known)
        rc = db.Events(filter, events_);
    lvHistory_->clear();
    QList<QTreeWidgetItem*> items;
    for (int n = 0; n < static_cast<int>(events_.size()); ++n) {
        const SHistoryEvent& event = events_[n];
        auto* item =
            new QTreeWidgetItem({event.time.left(19).replace('T', ' '), event.kind,
                                 HistorySummary(event), event.origin.bench, event.origin.osUser});
        item->setData(0, kIndexRole, n);
        items << item;
    }
    lvHistory_->addTopLevelItems(items);
    for (int column = 0; column < lvHistory_->columnCount(); ++column)
        lvHistory_->resizeColumnToContents(column);
    edtDetails_->clear();
    if (rc != history::kOk)
        lblState_->setText(QString::fromStdString(GetErrorText(rc)) +
                           (db.Detail().isEmpty() ? QString() : ": " + db.Detail()));
    else
        lblState_->setText(tr("%n event(s).", nullptr, static_cast<int>(events_.size())));
}

void CHistoryPage::ShowDetails() {
    const QTreeWidgetItem* item = lvHistory_->currentItem();
    if (!item) {
        edtDetails_->clear();
        return;
    }
    const SHistoryEvent& event = events_[item->data(0, kIndexRole).toInt()];
    QString text = QString::fromUtf8(QJsonDocument(event.data).toJson(QJsonDocument::Indented));
    text +=
        tr("Event %1, written by %2 %3 on %4.")
            .arg(event.uuid, event.origin.frontEnd, event.origin.toolVersion, event.origin.bench);
    if (!event.logText.isEmpty())
        text += "\n\n" + event.logText;
    edtDetails_->setPlainText(text);
}
