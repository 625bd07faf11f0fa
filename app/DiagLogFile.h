#pragma once

#include <QDateTime>
#include <QString>
#include <string>

class QTextDocument;

// The save dialog's two kinds of diagnostics file, by 1-based filter index.
enum EDiagFileKind { kDiagFileText = 1, kDiagFileRtf = 2 };

// "<yyyy-MM-dd_hh-mm-ss>_<serial>", the serial cut down to the characters safe in a file name.
QString DiagLogDefaultName(const QDateTime& now, const std::string& fixtureSerial);
// The name with the kind's ending ".txt" or ".rtf", unless it ends so already (in any case).
QString WithDiagLogEnding(const QString& name, int filterIndex);
// Writes the document as plain text (CR LF line ends, UTF-8) or as RTF with its colours and
// bold; the file is replaced whole or not at all. False with the reason when it fails.
bool WriteDiagLogFile(const QString& path, const QTextDocument& document, int filterIndex,
                      QString& error);
