#pragma once

#include <QDateTime>
#include <string>

// The serial as part of a file name: letters, digits, "-" and "_" only, so a name taken from
// a fixture can never leave the folder or hide a file.
std::string SafeFileNamePart(const std::string& text);

// Appends the update log to "<folder><yyyy-mm-dd_hh-nn-ss>_<serial>_Update.log", making the
// folder when missing. The file's path, or empty when it could not be written.
std::string WriteUpdateLogFile(const std::string& folder, const std::string& serial,
                               const std::string& logText,
                               const QDateTime& now = QDateTime::currentDateTime());
