/*
 * Checks the functions that decide what goes into an event, without a database or a device.
 * LogReadData turns a log's name and text into the JSON stored with a log-read event, and
 * SeenWorthRecording compares a new sighting with the last one to decide whether it is written.
 * The last test walks the registered error tables of the history and three other layers, so a code
 * used twice is found here.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "comm/ErrorSpace.h"
#include "history/HistoryErrors.h"
#include "history/HistoryFacts.h"
#include "history/HistoryFields.h"
#include "tests/history/HistoryTestSupport.h"

namespace {
TEST(HistoryFacts, ALogReadKeepsItsHashLinesAndTheHoursGivenAsNumbers) {
    const QString service =
        "Operating hours: 1234\nLamp starts: 5678\nLamp hours: 99\nLast service: 2025-01-15\n";
    const QJsonObject data = LogReadData("service", service);
    EXPECT_EQ(data.value(history::field::kLog).toString(), "service");
    EXPECT_EQ(data.value(history::field::kSha256).toString(),
              QCryptographicHash::hash(service.toUtf8(), QCryptographicHash::Sha256).toHex());
    // Four line ends, four lines; the empty rest after the last one does not count.
    EXPECT_EQ(data.value(history::field::kLines).toInt(), 4);
    EXPECT_EQ(data.value(history::field::kOperatingHours).toInt(), 1234);
    EXPECT_EQ(data.value(history::field::kLampHours).toInt(), 99);

    // The label is found in lower case, after leading spaces and without a colon.
    EXPECT_EQ(LogReadData("service", "  lamp hours 12\n").value(history::field::kLampHours).toInt(),
              12);
    // One line end and a rest without one count as two lines. A value that is no number leaves its
    // key out, so it cannot be mistaken for 0 hours.
    const QJsonObject odd = LogReadData("service", "Operating hours: many\nno end");
    EXPECT_FALSE(odd.contains(history::field::kOperatingHours)) << "no number, no hours";
    EXPECT_FALSE(odd.contains(history::field::kLampHours));
    EXPECT_EQ(odd.value(history::field::kLines).toInt(), 2);
}

TEST(HistoryFacts, ASeenIsWrittenWhenSomethingChangedOrADayPassed) {
    SHistoryEvent last = TestEvent(history::kind::kSeen, "A", "2026-03-01T10:00:00.000Z");
    last.data = QJsonObject{{"firmwareVersion", "1.66.00"}};
    const QJsonObject same = last.data;
    const QJsonObject changed{{"firmwareVersion", "1.67.00"}};
    const auto at = [](const char* time) { return QDateTime::fromString(time, Qt::ISODateWithMs); };
    const struct {
        const char* name;
        // Null stands for a fixture with no earlier sighting, which is written in any case.
        const SHistoryEvent* last;
        QJsonObject seen;
        // The day is measured from the last sighting: 8 hours later is too soon, exactly 24 hours
        // is enough. A time before the last sighting is written too; otherwise a clock set back by
        // a month would silence the fixture for that month.
        QDateTime now;
        bool written;
    } cases[] = {
        {"first ever", nullptr, same, at("2026-03-01T10:00:01.000Z"), true},
        {"plugged again, nothing new", &last, same, at("2026-03-01T18:00:00.000Z"), false},
        {"changed", &last, changed, at("2026-03-01T10:00:01.000Z"), true},
        {"a day later", &last, same, at("2026-03-02T10:00:00.000Z"), true},
        {"clock set back", &last, same, at("2026-02-01T10:00:00.000Z"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeenWorthRecording(c.last, c.seen, c.now), c.written) << c.name;
}
}  // namespace

namespace {
// The history's codes are part of the one error space: each has its text, and no other
// layer uses its numbers.
TEST(HistoryErrors, EveryCodeHasItsTextAndANumberOfItsOwn) {
    const auto own = RegisteredErrorTable(EErrorLayer::kHistory);
    ASSERT_FALSE(own.empty());
    for (const SErrorText& row : own) {
        EXPECT_EQ(GetErrorText(row.code), row.text);
        for (EErrorLayer other : {EErrorLayer::kComm, EErrorLayer::kDevice, EErrorLayer::kUpdate}) {
            // An unregistered table would be empty, and the loop below would pass without
            // comparing anything.
            ASSERT_FALSE(RegisteredErrorTable(other).empty()) << static_cast<int>(other);
            for (const SErrorText& taken : RegisteredErrorTable(other))
                EXPECT_NE(taken.code, row.code) << row.text << " / " << taken.text;
        }
    }
}
}  // namespace
