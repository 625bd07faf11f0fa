#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The file chooser: open or save, with a filter of description and pattern pairs joined by
// "|" ("Text (*.txt)|*.txt|All files|*"). Tests give the choice ahead of time.
class COpenFileDlg {
  public:
    enum EResult { kConfirmed = 1, kCancelled = 2 };
    static constexpr int kMaxPath = 260;  // with the terminating zero

    void SetOwner(QWidget* owner) { owner_ = owner; }
    void SetTitle(const QString& title) { title_ = title; }
    void SetFilter(const QString& filter) { filter_ = filter; }
    void SetFileMustExist(bool on) { fileMustExist_ = on; }
    void SetSave(bool on) { save_ = on; }
    void SetInitialFolder(const QString& folder) { initial_ = folder.left(kMaxPath - 1); }
    void SetFileName(const QString& name) { fileName_ = name.left(kMaxPath - 1); }
    // 1-based.
    void SetFilterIndex(int index) { filterIndex_ = index; }

    EResult Run();
    const QString& FileName() const { return fileName_; }
    // Copies at most size - 1 bytes of the name in UTF-8 (size at most 260, never cutting a
    // character in two) and terminates the buffer there.
    void GetFileName(char* buffer, int size) const;
    int FilterIndex() const { return filterIndex_; }

    // The filter as the dialog's name filters, one per pair.
    static QStringList NameFilters(const QString& filter);
    // The next Run returns this file and 1-based filter index (an empty file: cancelled)
    // without a dialog.
    static void SetNextChoice(const QString& file, int filterIndex = 1);

  private:
    QWidget* owner_ = nullptr;
    QString title_;
    QString filter_;
    QString initial_;
    QString fileName_;
    int filterIndex_ = 1;
    bool fileMustExist_ = true;
    bool save_ = false;

    struct SChoice {
        QString file;
        int filterIndex;
    };
    static std::optional<SChoice> nextChoice_;
};
