/*
 * Writes the log of an update to a file named after the time and the fixture's serial.
 */
#include "UpdateLogFile.h"

#include <QDir>
#include <QFile>

// Drops other characters rather than replacing them: "A/1.b" becomes "A1b". The result can be
// empty, and different serials can give the same text.
std::string SafeFileNamePart(const std::string& text) {
    std::string safe;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || (c >= '0' && c <= '9') || c == '-' || c == '_')
            safe += c;
    }
    return safe;
}

// An empty folder means the current directory. Append mode keeps an earlier log when the same
// serial is logged twice within one second.
std::string WriteUpdateLogFile(const std::string& folder, const std::string& serial,
                               const std::string& logText, const QDateTime& now) {
    QString base = QString::fromStdString(folder);
    if (!base.isEmpty() && !base.endsWith('/'))
        base += '/';
    if (!base.isEmpty() && !QDir().mkpath(base))
        return {};
    const QString path = base + now.toString("yyyy-MM-dd_HH-mm-ss") + "_" +
                         QString::fromStdString(SafeFileNamePart(serial)) + "_Update.log";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return {};
    const QByteArray bytes = QByteArray::fromStdString(logText);
    if (file.write(bytes) != bytes.size())
        return {};
    return path.toStdString();
}
