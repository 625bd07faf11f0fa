/*
 * Turns history events and fleet rows into a table, JSON or CSV, and a --since value into UTC
 * text. Both print functions share one shape: JSON and CSV return early, even for no rows, and the
 * rest builds a grid of strings for PrintTable. A columns value above 0 means a terminal: table
 * lines are cut to it and CSV is escaped. Table cells are escaped in either case.
 */
#include "cli/CliHistoryOutput.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "cli/CliOutput.h"
#include "cli/TerminalText.h"
#include "cli/TerminalWidth.h"
#include "csv/CsvText.h"
#include "history/HistoryFields.h"
#include "history/HistoryRows.h"
#include "history/HistorySummary.h"

namespace {
std::string S(const QString& text) {
    return text.toStdString();
}

// "2026-12-30T23:01:31.123Z" as "2026-12-30 23:01:31".
std::string ShortTime(const QString& iso) {
    // The first 19 characters are the date, the T and the time to the second, so the milliseconds
    // and the Z fall away. Shorter or empty text passes through without a cut.
    return S(iso.left(19).replace('T', ' '));
}

// Pads by terminal columns, not bytes, and adds one blank as the gap to the next cell: 3 columns
// of text at width 5 get 3 blanks, 6 columns in all. Text at or over the width still gets its one
// blank.
std::string Padded(const std::string& text, std::size_t width) {
    const int shown = TextColumns(text);
    return shown >= static_cast<int>(width) ? text + " "
                                            : text + std::string(width - shown + 1, ' ');
}

// Rows of cells as aligned columns; every cell made safe for the terminal first.
// A CSV line as it goes out: on a terminal (columns) a fixture's control characters become
// visible escapes; into a file or a pipe the fields stay as they were.
std::string CsvOut(const std::vector<std::string>& cells, int columns) {
    const std::string line = CsvLine(cells);
    return columns > 0 ? TerminalSafeLines(line) : line;
}

// Works in two passes because a column's width is known only after the last row. Cells are escaped
// before they are measured, since escaping can change their length.
void PrintTable(const std::vector<std::vector<std::string>>& rows, int columns, std::ostream& out) {
    std::vector<std::size_t> widths;
    std::vector<std::vector<std::string>> safe;
    for (const auto& row : rows) {
        safe.emplace_back();
        for (std::size_t n = 0; n < row.size(); ++n) {
            safe.back().push_back(TerminalSafe(row[n]));
            // Grows the widths as longer rows turn up, so rows need not have the same number of
            // cells.
            widths.resize(std::max(widths.size(), n + 1));
            widths[n] = std::max<std::size_t>(widths[n], TextColumns(safe.back().back()));
        }
    }
    for (const auto& row : safe) {
        std::string line;
        // The last cell of a row is left unpadded, so lines carry no trailing blanks.
        for (std::size_t n = 0; n < row.size(); ++n)
            line += n + 1 == row.size() ? row[n] : Padded(row[n], widths[n]);
        out << (columns > 0 ? FitLine(line, columns) : line) << '\n';
    }
}

QJsonObject FleetJson(const SFleetRow& row) {
    // A fixture without a recorded update keeps the keys lastUpdate and lastUpdateTime, both null,
    // so a reader finds the same keys in each object.
    return {
        {"fixtureSerial", row.fixtureSerial},
        {"ftdiSerial", row.ftdiSerial},
        {"type", row.lastSeen.value(history::field::kType)},
        {"lastSeen", row.lastSeenTime},
        {"lastSeenBench", row.lastSeenBench},
        {"seen", row.lastSeen},
        {"lastUpdate", row.lastUpdateTime.isEmpty() ? QJsonValue() : QJsonValue(row.lastUpdate)},
        {"lastUpdateTime", row.lastUpdateTime.isEmpty() ? QJsonValue() : row.lastUpdateTime},
        {"leftWithoutMainProgram", LeftWithoutMainProgram(row)},
    };
}
}  // namespace

bool ParseHistorySince(const std::string& text, QString& utc, std::string& error) {
    // Qt's ISO reader stops at the end of a valid start and ignores the rest: the whole
    // text must have the form first.
    static const QRegularExpression dayForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Seconds, a fraction of one to three digits and the zone are optional; the T between date and
    // time is not.
    static const QRegularExpression timeForm(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?(Z|[+-]\\d{2}:\\d{2})?$"));
    const QString value = QString::fromStdString(text).trimmed();
    QDateTime moment;
    if (timeForm.match(value).hasMatch())
        moment = QDateTime::fromString(value, Qt::ISODateWithMs);
    else if (dayForm.match(value).hasMatch())
        moment = QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0), QTimeZone::utc());
    // Also catches text that has the form but names no real day, such as 2026-02-30.
    if (!moment.isValid()) {
        error = "--since: '" + TerminalSafe(text) +
                "' is no date (YYYY-MM-DD) or time (YYYY-MM-DDTHH:MM:SS, UTC unless a zone is "
                "given)";
        return false;
    }
    // Text without a zone is parsed as local time. Setting the zone keeps the clock reading and
    // only relabels it: 12:00 stays 12:00 UTC, while 12:00+02:00 has its own offset and becomes
    // 10:00 UTC below.
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeZone(QTimeZone::utc());
    // One fixed form, whatever was typed: 2026-12-30 becomes 2026-12-30T00:00:00.000Z.
    utc = moment.toUTC().toString(Qt::ISODateWithMs);
    return true;
}

void PrintHistory(const std::vector<SHistoryEvent>& events, EHistoryFormat format, int columns,
                  std::ostream& out) {
    if (format == EHistoryFormat::kJson) {
        QJsonArray array;
        for (const auto& event : events)
            array.append(HistoryEventJson(event));
        PrintJson(array, out);
        return;
    }
    // With no events the header line still goes out; the "No events." text belongs to the table
    // alone.
    if (format == EHistoryFormat::kCsv) {
        out << CsvOut(EventCsvHeader(), columns);
        for (const auto& event : events)
            out << CsvOut(EventCsvCells(event), columns);
        return;
    }
    if (events.empty()) {
        out << "No events.\n";
        return;
    }
    std::vector<std::vector<std::string>> rows{
        {"TIME (UTC)", "KIND", "FIXTURE", "FTDI SERIAL", "BENCH", "WHAT"}};
    for (const auto& event : events)
        rows.push_back({ShortTime(event.time), S(event.kind), S(event.fixtureSerial),
                        S(event.ftdiSerial), S(event.origin.bench), S(HistorySummary(event))});
    PrintTable(rows, columns, out);
}

void PrintFleet(std::vector<SFleetRow> rows, EHistoryFormat format, int columns, bool withFolder,
                std::ostream& out) {
    // Sorted before the format is chosen, so all three formats list the fixtures in the same
    // order. The rows are taken by value, which leaves the caller's list as it was.
    SortFlaggedFirst(rows);
    if (format == EHistoryFormat::kJson) {
        QJsonArray array;
        for (const auto& row : rows) {
            QJsonObject json = FleetJson(row);
            if (withFolder)
                json.insert("olderThanFolder", QJsonArray::fromStringList(row.olderThanFolder));
            array.append(json);
        }
        PrintJson(array, out);
        return;
    }
    if (format == EHistoryFormat::kCsv) {
        std::vector<std::string> header = FleetCsvHeader();
        if (withFolder)
            header.push_back("Older than the folder");
        out << CsvOut(header, columns);
        for (const auto& row : rows) {
            std::vector<std::string> cells = FleetCsvCells(row);
            // Must follow the same condition as the header above, or the cells no longer line up
            // with their captions.
            if (withFolder)
                cells.push_back(S(row.olderThanFolder.join("; ")));
            out << CsvOut(cells, columns);
        }
        return;
    }
    if (rows.empty()) {
        out << "No fixture seen yet.\n";
        return;
    }
    const auto flagged = std::count_if(rows.begin(), rows.end(), LeftWithoutMainProgram);
    if (flagged > 0)
        out << flagged << (flagged == 1 ? " fixture was" : " fixtures were")
            << " left without a main program by its last update (marked !): run the update "
               "again to complete it.\n";
    std::vector<std::vector<std::string>> table{{"", "FIXTURE", "TYPE", "FTDI SERIAL",
                                                 "LAST SEEN (UTC)", "BENCH", "FIRMWARE",
                                                 "LAST UPDATE"}};
    // Goes in just before LAST UPDATE, which stays the last column and so is the one cut first on
    // a narrow terminal. The row cells below are inserted at the same place.
    if (withFolder)
        table[0].insert(table[0].end() - 1, "OLDER THAN THE FOLDER");
    for (const auto& row : rows) {
        table.push_back({LeftWithoutMainProgram(row) ? "!" : "", S(row.fixtureSerial),
                         S(row.lastSeen.value("type").toString()), S(row.ftdiSerial),
                         ShortTime(row.lastSeenTime), S(row.lastSeenBench),
                         S(row.lastSeen.value(history::field::kFirmwareVersion).toString()),
                         row.lastUpdateTime.isEmpty()
                             ? std::string("-")
                             : ShortTime(row.lastUpdateTime) + " " + S(LastUpdateSummary(row))});
        if (withFolder)
            table.back().insert(table.back().end() - 1, row.olderThanFolder.isEmpty()
                                                            ? std::string("-")
                                                            : S(row.olderThanFolder.join(", ")));
    }
    PrintTable(table, columns, out);
}
