/*
 * Builds CSV lines whose fields stay text in a spreadsheet, with CsvLine passing each field
 * through CsvField.
 */
#include "CsvText.h"

#include <QRegularExpression>

namespace {
// "-300", "4.5": a number, which no spreadsheet runs.
bool PlainNumber(const std::string& text) {
    static const QRegularExpression number("^-?[0-9]+(\\.[0-9]+)?$");
    return number.match(QString::fromStdString(text)).hasMatch();
}
}  // namespace

std::string CsvField(const std::string& text) {
    std::string field = "\"";
    // Emptiness is tested first, as front() needs a character. "=1+1" becomes "'=1+1", while
    // "-300" stays as it is.
    if (!text.empty() && std::string("=+-@\t\r").find(text.front()) != std::string::npos &&
        !PlainNumber(text))
        field += '\'';
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvField(fields[i]);
    return line + "\r\n";
}
