#include "CBrowseFolderDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>

std::optional<QString> CBrowseFolderDlg::nextChoice_;

void CBrowseFolderDlg::SetNextChoice(const QString& folder) {
    nextChoice_ = folder;
}

CBrowseFolderDlg::EResult CBrowseFolderDlg::Choose() {
    QString folder;
    if (nextChoice_) {
        folder = *nextChoice_;
        nextChoice_.reset();
    } else {
        QFileDialog dialog(owner_, title_, initial_);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        if (!newFolderButton_)
            if (auto* button = dialog.findChild<QToolButton*>("newFolderButton"))
                button->hide();
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            folder = dialog.selectedFiles().first();
    }
    if (folder.isEmpty())
        return kCancelled;
    if (!QFileInfo(folder).isDir())
        return kNoFolder;
    chosen_ = folder;
    return kChosen;
}
