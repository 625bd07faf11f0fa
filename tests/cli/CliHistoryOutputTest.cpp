/*
 * Tests what the history and fleet commands take and print, with no fixture, database or child
 * process. One test feeds strings to ParseHistorySince. The other two build events or fleet rows
 * in memory, print the same input to string streams through PrintHistory or PrintFleet, and look
 * for what must and must not appear. Table text is searched directly, while CSV and JSON are
 * parsed again where single values matter.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <sstream>

#include "cli/CliHistoryOutput.h"
#include "csv/CsvText.h"
#include "history/HistoryFields.h"

namespace {
SHistoryEvent Event(const QString& kind, const QString& fixture, const QJsonObject& data) {
    SHistoryEvent event =
        MakeHistoryEvent({"bench-a", "tech", "0.1.0", "quantar"}, kind, "FT1", fixture);
    // Set after MakeHistoryEvent, so that the time expected in the table holds whatever the clock
    // says.
    event.time = "2026-03-01T10:00:00.250Z";
    event.data = data;
    return event;
}

TEST(CliHistoryOutput, SinceTakesADateOrAnIsoTimeAndNothingElse) {
    // A date alone means midnight UTC, a time without an offset is taken as UTC, and an offset is
    // converted: 10:00 at +02:00 becomes 08:00Z. Accepted input comes back in one form, with three
    // digits of milliseconds and a Z.
    const struct {
        const char* given;
        const char* utc;  // nullptr: refused
    } cases[] = {
        {"2026-03-01", "2026-03-01T00:00:00.000Z"},
        {"2026-03-01T10:00:00", "2026-03-01T10:00:00.000Z"},
        {"2026-03-01T10:00:00+02:00", "2026-03-01T08:00:00.000Z"},
        {"2026-03-01T10:00:00.5Z", "2026-03-01T10:00:00.500Z"},
        {"yesterday", nullptr},
        {"2026-13-01", nullptr},
        {"", nullptr},
        {"2026-03-01' OR 1=1 --", nullptr},
    };
    for (const auto& c : cases) {
        QString utc;
        std::string error;
        const bool taken = ParseHistorySince(c.given, utc, error);
        EXPECT_EQ(taken, c.utc != nullptr) << c.given;
        // The converted time is compared only when the input was taken. A refusal must name the
        // option in its message.
        if (c.utc)
            EXPECT_EQ(utc.toStdString(), c.utc) << c.given;
        else
            EXPECT_NE(error.find("--since: "), std::string::npos) << c.given;
    }
}

TEST(CliHistoryOutput, AFixturesTextsCannotSteerTheTerminalOrASpreadsheet) {
    // The serial number carries a terminal control sequence (ESC, a title, BEL) and the old value
    // looks like a spreadsheet formula.
    const SHistoryEvent event = Event(history::kind::kSettings, "QLW\x1b]0;owned\x07-1",
                                      {{history::field::kSetting, "dmxAddress"},
                                       {history::field::kBefore, "=HYPERLINK(\"x\")"},
                                       {history::field::kAfter, 5},
                                       {history::field::kReadBackMatched, true}});
    std::ostringstream table, csv, json;
    PrintHistory({event}, EHistoryFormat::kTable, 0, table);
    PrintHistory({event}, EHistoryFormat::kCsv, 0, csv);
    PrintHistory({event}, EHistoryFormat::kJson, 0, json);

    // The table escapes control characters even at width 0: ESC comes out as the four visible
    // characters \x1b.
    EXPECT_EQ(table.str().find('\x1b'), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("QLW\\x1b]0;owned\\x07-1"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("2026-03-01 10:00:00"), std::string::npos);
    EXPECT_NE(table.str().find("dmxAddress =HYPERLINK(\"x\") -> 5, read back"), std::string::npos);

    const auto rows = ParseCsv(csv.str());
    // The header and one event. The assertion must stop the test here, as rows[1] is read next.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][8], "dmxAddress =HYPERLINK(\"x\") -> 5, read back");
    // The cell starts with the setting's name, so the equals sign of the old value is never its
    // first character.
    EXPECT_EQ(csv.str().find(",\"=HYP"), std::string::npos) << "no field starts a formula";

    std::ostringstream csvOnATerminal;
    // The same CSV with 80 instead of 0 as the third argument is escaped; with 0 the raw ESC stays
    // in the field.
    PrintHistory({event}, EHistoryFormat::kCsv, 80, csvOnATerminal);
    EXPECT_EQ(csvOnATerminal.str().find('\x1b'), std::string::npos) << csvOnATerminal.str();
    EXPECT_NE(csv.str().find('\x1b'), std::string::npos) << "a file keeps the field as it was";

    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(array[0]["fixtureSerial"].toString(), event.fixtureSerial);
    EXPECT_EQ(array[0]["data"]["before"].toString(), "=HYPERLINK(\"x\")");
}

TEST(CliHistoryOutput, TheFleetPutsFixturesLeftWithoutMainProgramFirst) {
    // All three rows differ in their last update: fine completed one, broken was cancelled with
    // result 0, and never has none. The flags therefore decide how broken is shown, not its
    // result.
    SFleetRow fine{"QLW-1",
                   "FT1",
                   "2026-03-01T10:00:00.000Z",
                   "bench-a",
                   {{"type", "QL-Wash"}, {"firmwareVersion", "1.67.00"}},
                   "2026-03-01T09:00:00.000Z",
                   {{"result", 0}, {"durationMs", 61000}}};
    SFleetRow broken{"QLW-2",
                     "FT2",
                     "2026-03-02T10:00:00.000Z",
                     "bench-b",
                     {{"type", "QL-Wash"}, {"firmwareVersion", "1.66.00"}},
                     "2026-03-02T11:00:00.000Z",
                     {{"result", 0}, {"cancelled", true}, {"leftWithoutMainProgram", true}}};
    SFleetRow never{"QLW-3", "FT3", "2026-03-03T10:00:00.000Z", "bench-a", {{"type", "QL-Spot"}},
                    {},      {}};
    std::ostringstream table, json;
    // The broken row is passed last and must still come out first.
    PrintFleet({fine, never, broken}, EHistoryFormat::kTable, 0, false, table);
    PrintFleet({fine, never, broken}, EHistoryFormat::kJson, 0, false, json);

    // The warning precedes the column header, so the first fixture is on the third line.
    std::istringstream lines(table.str());
    std::string first, header, top;
    std::getline(lines, first);
    std::getline(lines, header);
    std::getline(lines, top);
    EXPECT_EQ(first,
              "1 fixture was left without a main program by its last update (marked !): run the "
              "update again to complete it.");
    EXPECT_EQ(top.rfind("! QLW-2", 0), 0u) << top;
    EXPECT_NE(top.find("update cancelled, left without main program"), std::string::npos) << top;
    EXPECT_NE(table.str().find("update done (61.0 s)"), std::string::npos) << table.str();

    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).array();
    ASSERT_EQ(array.size(), 3);
    EXPECT_TRUE(array[0]["leftWithoutMainProgram"].toBool());
    // isNull is false for a missing key, so lastUpdate must be present and hold null.
    EXPECT_TRUE(array[2]["lastUpdate"].isNull());
}
}  // namespace
