#include "COpenFileDlg.h"

#include <QDir>
#include <QFileDialog>
#include <algorithm>
#include <cstring>

std::optional<COpenFileDlg::SChoice> COpenFileDlg::nextChoice_;

void COpenFileDlg::SetNextChoice(const QString& file, int filterIndex) {
    nextChoice_ = SChoice{file, filterIndex};
}

QStringList COpenFileDlg::NameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the last brackets, separated by blanks.
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        const QString bracketed = "(" + patterns.simplified() + ")";
        filters << (parts[i].endsWith(bracketed) ? parts[i] : parts[i] + " " + bracketed);
    }
    return filters;
}

COpenFileDlg::EResult COpenFileDlg::Run() {
    if (nextChoice_) {
        const SChoice choice = *nextChoice_;
        nextChoice_.reset();
        if (choice.file.isEmpty())
            return kCancelled;
        fileName_ = choice.file.left(kMaxPath - 1);
        filterIndex_ = choice.filterIndex;
        return kConfirmed;
    }
    QFileDialog dialog(owner_, title_, initial_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save_ && fileMustExist_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = NameFilters(filter_);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(
            filters.value(std::clamp(filterIndex_, 1, int(filters.size())) - 1));
    }
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return kCancelled;
    fileName_ = QDir::toNativeSeparators(dialog.selectedFiles().first()).left(kMaxPath - 1);
    if (!filters.isEmpty())
        filterIndex_ = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return kConfirmed;
}

void COpenFileDlg::GetFileName(char* buffer, int size) const {
    size = std::min(size, kMaxPath);
    if (!buffer || size <= 0)
        return;
    const QByteArray name = fileName_.toUtf8();
    int length = std::min(int(name.size()), size - 1);
    // Back to the start of a character when the cut falls inside one.
    while (length > 0 && length < name.size() && (name[length] & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, name.constData(), length);
    buffer[length] = '\0';
}
