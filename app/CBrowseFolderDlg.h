#pragma once

#include <QString>
#include <optional>

class QWidget;

// The folder chooser: only folders, with the initial folder selected and in view, a
// new-folder button only when asked for; a typed folder that does not exist beeps and keeps
// the dialog open. Tests give the choice ahead of time.
class CBrowseFolderDlg {
  public:
    enum EResult { kNoFolder = 0, kChosen = 1, kCancelled = 2 };

    void SetOwner(QWidget* owner) { owner_ = owner; }
    void SetTitle(const QString& title) { title_ = title; }
    void SetInitialFolder(const QString& folder) { initial_ = folder; }
    void SetNewFolderButton(bool on) { newFolderButton_ = on; }
    EResult Choose();
    const QString& ChosenFolder() const { return chosen_; }

    // The next Choose returns this folder (an empty one: cancelled) without a dialog.
    static void SetNextChoice(const QString& folder);

  private:
    // The chosen folder; empty when cancelled.
    QString RunDialog();

    QWidget* owner_ = nullptr;
    QString title_;
    QString initial_;
    QString chosen_;
    bool newFolderButton_ = false;
    static std::optional<QString> nextChoice_;
};
