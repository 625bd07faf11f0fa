#include "CBrowseFolderDlg.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "app/Beep.h"

std::optional<QString> CBrowseFolderDlg::nextChoice_;

namespace {
bool IsFileSystemFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Qt's own dialog greys out its Open button while the typed folder does not exist, and
// answers such a folder with a box of its own; this one beeps and stays open, so the user
// can mend the name, also when Return is pressed in the name field.
class CFolderDialog : public QFileDialog {
  public:
    CFolderDialog(QWidget* owner, const QString& title) : QFileDialog(owner, title) {
        setFileMode(QFileDialog::Directory);
        setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        name_ = findChild<QLineEdit*>("fileNameEdit");
        if (name_)
            name_->installEventFilter(this);
    }

    // What the name field holds is what the user means, whatever the list still selects.
    void accept() override {
        const QString typed = name_ ? name_->text().trimmed() : QString();
        const QStringList chosen = selectedFiles();
        const QString folder =
            !typed.isEmpty() ? QDir(directory()).absoluteFilePath(typed) : chosen.value(0);
        if (!IsFileSystemFolder(folder)) {
            Beep();
            return;
        }
        QFileDialog::accept();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                accept();
                return true;
            }
        }
        return QFileDialog::eventFilter(watched, event);
    }

  private:
    QLineEdit* name_ = nullptr;
};

// Shows the folder among its siblings, selected, as the desktop's folder choosers do.
void SelectFolder(QFileDialog& dialog, const QString& folder) {
    const QFileInfo info(folder);
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.absoluteFilePath());
}

// Selects the folder once more in the loaded list and scrolls it into view. The list is
// sorted first: the dialog sorts a fresh listing a moment later, which would move the row.
void SelectAgainInView(QFileDialog& dialog, const QString& folder) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    if (!model)
        return;
    if (tree)
        model->sort(tree->header()->sortIndicatorSection(), tree->header()->sortIndicatorOrder());
    const QModelIndex index = model->index(QFileInfo(folder).absoluteFilePath());
    if (!index.isValid())
        return;
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        if (view->model() != model || !view->selectionModel())
            continue;
        view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(index);
    }
}
}  // namespace

void CBrowseFolderDlg::SetNextChoice(const QString& folder) {
    nextChoice_ = folder;
}

CBrowseFolderDlg::EResult CBrowseFolderDlg::Choose() {
    QString folder;
    if (nextChoice_) {
        folder = *nextChoice_;
        nextChoice_.reset();
    } else {
        folder = RunDialog();
    }
    if (folder.isEmpty())
        return kCancelled;
    if (!IsFileSystemFolder(folder))
        return kNoFolder;
    chosen_ = folder;
    return kChosen;
}

QString CBrowseFolderDlg::RunDialog() {
    CFolderDialog dialog(owner_, title_);
    if (!newFolderButton_)
        if (auto* button = dialog.findChild<QToolButton*>("newFolderButton"))
            button->hide();
    const bool initial = IsFileSystemFolder(initial_);
    if (initial)
        SelectFolder(dialog, initial_);

    // The folder list loads after the dialog opened, so the first selection lies out of
    // view: once the initial folder's listing has loaded, select it once more, which scrolls
    // it into view. Only once, so the user's own choice is never taken back.
    bool selectAgain = initial;
    const QString parent = QFileInfo(initial_).absolutePath();
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog, &selectAgain, parent, this](const QString& loaded) {
                             if (!selectAgain || QDir(loaded) != QDir(parent))
                                 return;
                             selectAgain = false;
                             QTimer::singleShot(0, &dialog, [&dialog, this] {
                                 SelectAgainInView(dialog, initial_);
                             });
                         });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
