#include "KnownFolders.h"

#include <cerrno>

#include <QDir>
#include <QStandardPaths>

std::string WithTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return path;
    return path + "/";
}

bool MakePath(const std::string& path) {
    return !path.empty() && QDir().mkpath(QString::fromStdString(path));
}

std::string KnownFolder(EKnownFolder folder, bool create, int& errorCode) {
    errorCode = 0;
    const QString path = QStandardPaths::writableLocation(
        folder == EKnownFolder::kSettings ? QStandardPaths::GenericConfigLocation
        : folder == EKnownFolder::kData   ? QStandardPaths::GenericDataLocation
                                          : QStandardPaths::DocumentsLocation);
    if (path.isEmpty()) {
        errorCode = ENOENT;
        return {};
    }
    if (create && !QDir().mkpath(path)) {
        errorCode = errno != 0 ? errno : EACCES;
        return {};
    }
    return WithTrailingSlash(QDir::cleanPath(path).toStdString());
}
