/*
 * Names diagnostics files and writes the log document as text or RTF, with the filter index
 * choosing both ending and format.
 */
#include "DiagLogFile.h"

#include <QSaveFile>
#include <QTextDocument>

#include "app/RtfWriter.h"
#include "update/UpdateLogFile.h"

QString DiagLogDefaultName(const QDateTime& now, const std::string& fixtureSerial) {
    return now.toString("yyyy-MM-dd_HH-mm-ss") + "_" +
           QString::fromStdString(SafeFileNamePart(fixtureSerial));
}

QString WithDiagLogEnding(const QString& name, int filterIndex) {
    const QString ending = filterIndex == kDiagFileRtf ? ".rtf" : ".txt";
    return name.endsWith(ending, Qt::CaseInsensitive) ? name : name + ending;
}

bool WriteDiagLogFile(const QString& path, const QTextDocument& document, int filterIndex,
                      QString& error) {
    QByteArray bytes;
    if (filterIndex == kDiagFileRtf) {
        bytes = DocumentToRtf(document);
    } else {
        QString text = document.toPlainText();
        // toPlainText separates lines with a bare LF.
        text.replace('\n', "\r\n");
        bytes = text.toUtf8();
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file until commit(). A failed or short write returns before
    // that, and the existing file stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
