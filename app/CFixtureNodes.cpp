#include "app/CFixtureNodes.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "comm/CommErrors.h"
#include "device/CDeviceEx.h"
#include "wire/ProgramIds.h"

// Tells the list when the tree deletes it, whoever deletes it.
class CFixtureNodes::CNode : public QTreeWidgetItem {
  public:
    CNode(std::weak_ptr<CFixtureNodes> owner, const CDeviceEx* device, const QString& name)
        : QTreeWidgetItem(QStringList{name}), owner_(std::move(owner)), device_(device) {}
    ~CNode() override {
        if (auto owner = owner_.lock())
            owner->Forget(device_);
    }

  private:
    std::weak_ptr<CFixtureNodes> owner_;
    const CDeviceEx* device_;
};

void CFixtureNodes::SetUpColumns(QTreeWidget& tree) {
    tree.setColumnCount(2);
    // Fixed widths, set when the names change: a width from the contents would be measured
    // again on every change of a state.
    tree.header()->setSectionResizeMode(kNameColumn, QHeaderView::Interactive);
    tree.header()->setStretchLastSection(true);
}

int CFixtureNodes::StateColumnWidth(const QTreeWidget& tree) {
    const QFontMetrics metrics(tree.font());
    SFixtureNodeState updating;
    updating.updating = true;
    updating.permille = 1000;
    SFixtureNodeState failed;
    failed.update = EUpdateOutcome::kFailed;
    int widest = 0;
    for (const SFixtureNodeState& state : {updating, SFixtureNodeState{}, failed})
        widest = std::max(widest, metrics.horizontalAdvance(FixtureStateText(state)));
    return widest + 12;
}

int CFixtureNodes::FitNameColumn(QTreeWidget& tree, int estimate) {
    if (estimate != fittedEstimate_) {
        tree.resizeColumnToContents(kNameColumn);
        fittedEstimate_ = estimate;
        fittedWidth_ = std::max(estimate, tree.columnWidth(kNameColumn) + 8);
    }
    tree.setColumnWidth(kNameColumn, fittedWidth_);
    return fittedWidth_;
}

QTreeWidgetItem* CFixtureNodes::Make(CDeviceEx& device, const QString& name, int readResult) {
    auto* node = new CNode(weak_from_this(), &device, name);
    entries_[&device] = {node, readResult != err::kSuccess, EUpdateOutcome::kNone};
    Refresh(device);
    return node;
}

QTreeWidgetItem* CFixtureNodes::Find(const CDeviceEx* device) const {
    const auto found = entries_.find(device);
    return found == entries_.end() ? nullptr : found->second.node;
}

void CFixtureNodes::Forget(const CDeviceEx* device) {
    entries_.erase(device);
}

void CFixtureNodes::Refresh(CDeviceEx& device) {
    const auto found = entries_.find(&device);
    if (found == entries_.end())
        return;
    SEntry& entry = found->second;
    SFixtureNodeState state;
    state.busy = device.IsBusy();
    state.readFailed = entry.readFailed;
    state.update = entry.update;
    if (state.busy)
        state.activity = device.StatusText();
    const bool updateThread = device.UpdateRunning();
    if (!updateThread)
        entry.updateEnded = false;
    // The update told its end and its thread winds down: its outcome is what there is to say.
    if (entry.updateEnded && IsUpdateActivity(state.activity)) {
        state.busy = false;
        state.activity.clear();
    }
    // From the update's start, before its thread is there, to its end.
    if ((updateThread && !entry.updateEnded) || IsUpdateActivity(state.activity)) {
        bool ending = false;
        // A glance: held long, the record keeps the percent shown until the next notice.
        if (!device.WithProgress(CProgressLock::kGlanceWait,
                                 [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
                                     state.permille = progress.totalProgress;
                                     ending = !progress.updating &&
                                              state.activity.rfind("Start firmware update", 0) != 0;
                                 }))
            return;
        // Its last notice has the gauges back at 0: the percent shown last stays to its end.
        if (ending)
            return;
        state.updating = true;
    }
    state.inMainProgram = device.RunningPgmId() == pgm::kMainProgram;
    state.mainProgramMissing = device.MainProgramMissing();
    Show(*found->second.node, state);
}

void CFixtureNodes::ReadEnded(CDeviceEx& device, int result) {
    const auto found = entries_.find(&device);
    if (found == entries_.end())
        return;
    found->second.readFailed = result != err::kSuccess;
    Refresh(device);
}

void CFixtureNodes::UpdateEnded(CDeviceEx& device, int result) {
    const auto found = entries_.find(&device);
    if (found == entries_.end())
        return;
    bool cancelled = false;
    bool onlyOptional = false;
    device.WithProgress(CProgressLock::kFrontEndWait,
                        [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
                            cancelled = progress.cancelled;
                            onlyOptional = progress.onlyOptionalFailed;
                        });
    // A cancel keeps the result at 0; an optional component's failure comes with a code.
    EUpdateOutcome outcome = EUpdateOutcome::kUpdated;
    if (result != err::kSuccess)
        outcome = onlyOptional ? EUpdateOutcome::kOptionalFailed : EUpdateOutcome::kFailed;
    else if (cancelled)
        outcome = EUpdateOutcome::kCancelled;
    found->second.update = outcome;
    found->second.updateEnded = true;
    Refresh(device);
}

void CFixtureNodes::Show(QTreeWidgetItem& node, const SFixtureNodeState& state) {
    const QString text = FixtureStateText(state);
    // Unchanged texts leave the view alone: most progress notices move no percent.
    if (node.text(kStateColumn) != text)
        node.setText(kStateColumn, text);
    const bool fault = FixtureStateIsFault(state);
    if (node.data(kStateColumn, Qt::ForegroundRole).isValid() != fault)
        node.setData(kStateColumn, Qt::ForegroundRole,
                     fault ? QVariant(QColor(Qt::red)) : QVariant());
}
