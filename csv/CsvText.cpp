#include "csv/CsvText.h"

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

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, wasQuoted = false;
    auto endField = [&] {
        // The guard CsvField put before a text a spreadsheet would run.
        if (wasQuoted && field.size() > 1 && field[0] == '\'' &&
            std::string("=+-@\t\r").find(field[1]) != std::string::npos)
            field.erase(0, 1);
        row.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endField();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        endField();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvField(fields[i]);
    return line + "\r\n";
}
