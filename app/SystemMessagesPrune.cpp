/*
 * Deletes expired log files from a folder, where a file must pass every check on name, kind, owner
 * and age before it goes.
 */
#include "SystemMessagesPrune.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

std::vector<std::string> PruneSystemMessagesFiles(const std::string& folder, int keepDays,
                                                  const QDateTime& now) {
    std::vector<std::string> removed;
    if (keepDays <= 0 || folder.empty())
        return removed;
    // Only names this program writes: the folder may be one the user keeps other logs in.
    static const QRegularExpression ours(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}_SysMsg\\.log$");
    // With keepDays 30, a file written exactly 30 days before now is still kept.
    const QDateTime oldest = now.addDays(-keepDays);
    const QDir dir(QString::fromStdString(folder));
    for (const QFileInfo& entry : dir.entryInfoList({"*_SysMsg.log"}, QDir::Files | QDir::Hidden)) {
        if (!ours.match(entry.fileName()).hasMatch() || entry.isSymLink() ||
            entry.ownerId() != ::geteuid() || entry.lastModified() >= oldest)
            continue;
        // A file that cannot be removed is passed over and left out of the result.
        if (QFile::remove(entry.absoluteFilePath()))
            removed.push_back(entry.fileName().toStdString());
    }
    return removed;
}
