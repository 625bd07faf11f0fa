#pragma once

#include <QString>
#include <memory>
#include <unordered_map>

#include "app/FixtureNodeState.h"

class CDeviceEx;
class QTreeWidget;
class QTreeWidgetItem;

// The fixtures' top-level nodes of the tree by device, and the state each shows in the state
// column. A notice about one fixture touches that fixture's node only, however many there are.
class CFixtureNodes : public std::enable_shared_from_this<CFixtureNodes> {
  public:
    static constexpr int kNameColumn = 0;
    static constexpr int kStateColumn = 1;

    // The name column and the state column beside it.
    static void SetUpColumns(QTreeWidget& tree);
    // The widest state text a node shows in the usual run, for the tree's width.
    static int StateColumnWidth(const QTreeWidget& tree);

    // Sets the name column's width from estimate, or the view's own measure where the style's
    // margins are wider; the view measures all rows, so only when the estimate changed.
    int FitNameColumn(QTreeWidget& tree, int estimate);

    // A new node for the device, not yet in a tree; it leaves this list when it is deleted.
    // readResult is the result of the init job that read the fixture.
    QTreeWidgetItem* Make(CDeviceEx& device, const QString& name, int readResult);
    QTreeWidgetItem* Find(const CDeviceEx* device) const;

    // Renews the node's state from the device: its jobs, its update's progress, its program.
    void Refresh(CDeviceEx& device);
    void ReadEnded(CDeviceEx& device, int result);
    // Before the device starts anything after its update: the outcome is read from the
    // update's record.
    void UpdateEnded(CDeviceEx& device, int result);

  private:
    class CNode;
    struct SEntry {
        QTreeWidgetItem* node = nullptr;
        bool readFailed = false;
        EUpdateOutcome update = EUpdateOutcome::kNone;
        // The update reported its end; its thread is still there until the device lets go.
        bool updateEnded = false;
    };
    void Forget(const CDeviceEx* device);
    void Show(QTreeWidgetItem& node, const SFixtureNodeState& state);

    std::unordered_map<const CDeviceEx*, SEntry> entries_;
    int fittedEstimate_ = -1;
    int fittedWidth_ = 0;
};
