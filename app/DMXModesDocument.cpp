/*
 * Builds the name of a DMX modes document, finds the file and opens it, through a replaceable hook
 * or the desktop.
 */
#include "DMXModesDocument.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
// A function-local static is constructed on first use, whatever the order of static
// initialisation.
std::function<bool(const QString&, int&)>& Hook() {
    static std::function<bool(const QString&, int&)> hook;
    return hook;
}
}  // namespace

bool DMXModesFileName(const QString& mask, const QString& version, QString& name) {
    name = mask;
    const qsizetype placeholder = name.indexOf(QLatin1String("%s"));
    if (placeholder >= 0)
        name.replace(placeholder, 2, version);
    // Tested after the insertion, so a separator or ".." in the version text is refused too. name
    // is filled even then.
    return !name.contains('/') && !name.contains('\\') && !name.contains(QLatin1String(".."));
}

QString DMXModesDocumentPath(const QString& programFolder, const QString& name) {
    const QDir folder(programFolder);
    const QString besideProgram = folder.filePath("doc/" + name);
    if (QFileInfo(besideProgram).isFile())
        return besideProgram;
    // Installed programs live in bin/, their data in share/.
    const QString installed =
        QDir::cleanPath(folder.filePath("../share/quantar-manager/doc/" + name));
    return QFileInfo(installed).isFile() ? installed : besideProgram;
}

bool OpenDocument(const QString& path, int& error) {
    error = 0;
    if (Hook())
        return Hook()(path, error);
    // Qt reports no error number, so error stays 0.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetOpenDocumentHook(std::function<bool(const QString& path, int& error)> hook) {
    Hook() = std::move(hook);
}
