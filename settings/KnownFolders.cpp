/*
 * Turns a folder kind into a path, from Qt's standard locations or the XDG state rule, and creates
 * the folder on request. Failure is told by an empty path and a nonzero errorCode.
 */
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

namespace {
// Qt names no state folder before 6.7: the XDG base directory rule, where a relative
// $XDG_STATE_HOME is to be ignored.
QString StateFolder() {
    const QString given = qEnvironmentVariable("XDG_STATE_HOME");
    if (!given.isEmpty() && QDir::isAbsolutePath(given))
        return given;
    const QString home = QDir::homePath();
    // Without a home the result must stay empty, so that KnownFolder reports ENOENT instead of
    // using "/.local/state".
    return home.isEmpty() ? QString() : home + "/.local/state";
}
}  // namespace

std::string KnownFolder(EKnownFolder folder, bool create, int& errorCode) {
    errorCode = 0;
    QString path;
    switch (folder) {
        case EKnownFolder::kSettings:
            path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            break;
        case EKnownFolder::kDocuments:
            path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            break;
        case EKnownFolder::kData:
            path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            break;
        case EKnownFolder::kState:
            path = StateFolder();
            break;
    }
    if (path.isEmpty()) {
        errorCode = ENOENT;
        return {};
    }
    if (create && !QDir().mkpath(path)) {
        // mkpath() tells only true or false, so errno is read at once, before another call can
        // change it. EACCES stands in for 0, which would read as success.
        errorCode = errno != 0 ? errno : EACCES;
        return {};
    }
    // cleanPath() drops doubled and trailing slashes, then one is added back.
    return WithTrailingSlash(QDir::cleanPath(path).toStdString());
}
