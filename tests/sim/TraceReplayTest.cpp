#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "bridge/CSimBridgeDriver.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "comm/CTelegramTrace.h"
#include "comm/CommErrors.h"
#include "sim/CReplayFixture.h"
#include "sim/TelegramTraceReader.h"
#include "tests/support/SimConnection.h"
#include "tests/support/TelegramBuilder.h"

namespace {
constexpr uint32_t kTimeoutMs = 200;  // the silent requests below wait this long

std::string Line(const STelegram& telegram, uint64_t tickMs = 4028058) {
    return CTelegramTrace::FormatLine(telegram, tickMs);
}

// What a run of requests gave: each result code and the value read.
using Results = std::vector<std::pair<int, std::string>>;

// Requests a device makes, the PgmId query twice as it legitimately repeats, and one that the
// fixture leaves unanswered when beforeSilent silences it.
Results RunRequests(CKVCommKV1000& comm, const std::function<void()>& beforeSilent = {}) {
    Results results;
    std::string text;
    results.push_back({comm.ReadManufacturer(text), text});
    for (int i = 0; i < 2; ++i) {
        uint16_t pgmId = 0;
        results.push_back(
            {comm.ReadRunningPgmId(telegram::kNodeController, pgmId), std::to_string(pgmId)});
    }
    uint16_t address = 0;
    results.push_back({comm.ReadDMXAddress(address), std::to_string(address)});
    if (beforeSilent)
        beforeSilent();
    text.clear();
    results.push_back({comm.ReadDescription(text), text});
    uint8_t mode = 0;
    text.clear();
    results.push_back({comm.ReadFanMode(mode, text), std::to_string(mode) + " " + text});
    return results;
}

// A port and protocol object over a replayed trace, as a device sets them up.
struct SReplayConnection {
    explicit SReplayConnection(std::shared_ptr<CReplayFixture> replay) : fixture(replay) {
        driver->Plug(std::move(replay), "R1", "Quantar QL-Wash");
        auto ownedPort = std::make_unique<CKVCommInterfaceFTDI>(driver);
        ownedPort->SetPause(0);
        ownedPort->SetPortName("R1");
        CKVCommInterfaceFTDI* port = ownedPort.get();
        comm = std::make_unique<CKVCommKV1000>(std::move(ownedPort));
        EXPECT_EQ(comm->Open(), 0);
        port->SetTimeout(kTimeoutMs);
    }
    std::shared_ptr<CSimBridgeDriver> driver = std::make_shared<CSimBridgeDriver>();
    std::shared_ptr<CReplayFixture> fixture;
    std::unique_ptr<CKVCommKV1000> comm;
};

class TraceReplay : public ::testing::Test {
  protected:
    // Runs the requests on a simulated fixture with the trace on; the description query
    // goes unanswered, and the manufacturer's answer comes with a wrong checksum when asked.
    Results Record(bool badChecksumFirst = false) {
        SSimScenario scenario = BuiltInScenario("current");
        if (badChecksumFirst) {
            scenario.faults.badChecksum = true;
            scenario.faults.faultCount = 1;
        }
        SSimConnection connection(scenario);
        connection.port->SetTimeout(kTimeoutMs);
        connection.port->Trace().SetFileName(tracePath);
        connection.port->Trace().SetOn(true);
        return RunRequests(*connection.comm, [&connection] {
            SSimFaults silent;
            silent.silent = true;
            silent.faultCount = 1;
            connection.fixture->SetFaults(silent);
        });
    }
    std::shared_ptr<CReplayFixture> Load() {
        std::string error;
        auto replay = CReplayFixture::Load(
            tracePath, [this](const std::string& line) { reports.push_back(line); }, error);
        EXPECT_TRUE(replay) << error;
        return replay;
    }

    QTemporaryDir dir;
    const std::string tracePath = dir.filePath("run.trc").toStdString();
    std::vector<std::string> reports;
};
}  // namespace

TEST(TelegramTraceReader, ReadsWhatTheTraceWrites) {
    const STelegram manufacturer = MakeTelegram('$', 0x33, 0xFE, {});
    const STelegram named = MakeTelegram('!', 0x33, 0xFE, {'Q', 'L', 0});
    const STelegram pgmId = MakeTelegram('#', 0xC1, 0xFE, {0x75});
    STelegram damaged = MakeTelegram(':', 0xC2, 0xFE, {0x75, 0x00, 0x83, 0x90});
    damaged.Checksum() ^= 0x01;  // as it came off a noisy line
    STelegram noise;             // a receive that skipped bytes until its time ran out
    noise.Start() = '\n';
    const std::string text = Line(manufacturer) + Line(named) + Line(pgmId) + Line(pgmId) +
                             Line(damaged) + Line(named) + Line(manufacturer) + Line(noise) +
                             Line(manufacturer);

    std::vector<STraceExchange> exchanges;
    STraceReadError error;
    ASSERT_TRUE(ReadTelegramTrace(text, exchanges, error)) << error.line << ": " << error.text;
    ASSERT_EQ(exchanges.size(), 5u);
    EXPECT_EQ(exchanges[0].request.line, 1);
    EXPECT_EQ(WireBytes(exchanges[0].request.telegram), WireBytes(manufacturer));
    ASSERT_EQ(exchanges[0].answers.size(), 1u);
    EXPECT_EQ(WireBytes(exchanges[0].answers[0].telegram), WireBytes(named));
    EXPECT_TRUE(exchanges[1].answers.empty());  // timed out
    EXPECT_EQ(exchanges[2].request.line, 4);
    ASSERT_EQ(exchanges[2].answers.size(), 2u);  // a late answer, then its own
    EXPECT_EQ(WireBytes(exchanges[2].answers[0].telegram), WireBytes(damaged));
    EXPECT_EQ(exchanges[2].answers[1].line, 6);
    ASSERT_EQ(exchanges[3].answers.size(), 1u);
    EXPECT_TRUE(exchanges[3].answers[0].unreadable);
    // The line feed written as the noise's start character takes a line of its own.
    EXPECT_EQ(exchanges[4].request.line, 10);

    // A trace whose line ends lost their carriage returns on the way still reads.
    std::string bare = text;
    std::erase(bare, '\r');
    ASSERT_TRUE(ReadTelegramTrace(bare, exchanges, error)) << error.line << ": " << error.text;
    EXPECT_EQ(exchanges.size(), 5u);
}

TEST(TelegramTraceReader, RefusesWhatIsNoTraceWithItsLine) {
    const std::string request = Line(MakeTelegram('$', 0x62, 0xFE, {0xBF, 0x00, 0x20}));
    const std::string answer = Line(MakeTelegram('!', 0x33, 0xFE, {'Q', 0}));
    std::string wrongSum = request;
    wrongSum.replace(wrongSum.size() - 4, 2, "9B");
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* said;
    } cases[] = {
        {"empty", "", 1, "no telegram"},
        {"a text file", "hello\r\nworld\r\n", 1, "not a telegram line"},
        {"a scenario file", "{\"name\": \"x\"}\n", 1, "not a telegram line"},
        {"bytes without a line end", std::string("\0\1\2binary", 9), 1, "not a telegram line"},
        {"cut inside a line", request + answer + request.substr(0, 20), 3, "cut off"},
        {"a request with a wrong checksum", request + answer + wrongSum, 3,
         "the checksum 9B of this request is wrong (the telegram needs 9A)"},
        {"an answer first", answer + request, 1, "an answer before the first request"},
        {"a request started as an answer",
         request + "  1.000    Snd: ! C: 33 L: 00 T: FE    C: AB\r\n", 2,
         "does not go with its direction"},
        {"fewer data bytes than L", "  1.000    Snd: $ C: 62 L: 02 T: FE    D: BF    C: 00\r\n", 1,
         "not a telegram line"},
        {"data with L 0", "  1.000    Snd: $ C: 33 L: 00 T: FE    D: 01    C: AB\r\n", 1,
         "not a telegram line"},
        {"a blank line", request + "\r\n" + answer, 2, "not a telegram line"},
        {"no time", "    Snd: $ C: 33 L: 00 T: FE    C: AB\r\n", 1, "not a telegram line"},
    };
    for (const Case& c : cases) {
        std::vector<STraceExchange> exchanges;
        STraceReadError error;
        EXPECT_FALSE(ReadTelegramTrace(c.text, exchanges, error)) << c.what;
        EXPECT_EQ(error.line, c.line) << c.what;
        EXPECT_NE(error.text.find(c.said), std::string::npos) << c.what << ": " << error.text;
        EXPECT_TRUE(exchanges.empty()) << c.what;
    }
}

TEST_F(TraceReplay, AnswersEachRequestAsRecordedInOrder) {
    const Results recorded = Record();
    ASSERT_EQ(recorded[0], (std::pair<int, std::string>{0, "Quantar Lighting"}));
    ASSERT_EQ(recorded[4].first, err::kPortTimeout);  // the silent one

    SReplayConnection replay(Load());
    EXPECT_EQ(RunRequests(*replay.comm), recorded);
    EXPECT_EQ(replay.fixture->Replayed(), replay.fixture->Exchanges());
    EXPECT_EQ(replay.fixture->Mismatches(), 0u);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(TraceReplay, ARequestTheTraceDoesNotHoldNextIsReportedAndUnanswered) {
    const Results recorded = Record();
    SReplayConnection replay(Load());
    std::string text;
    EXPECT_EQ(replay.comm->ReadDescription(text), err::kPortTimeout);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("the request $ C: 34 L: 00 T: FE is not the one the trace holds "
                              "next, at line 1 ($ C: 33 L: 00 T: FE); no answer."),
              std::string::npos)
        << reports[0];
    // Nothing was taken from the trace: it goes on where it was.
    EXPECT_EQ(RunRequests(*replay.comm), recorded);
    EXPECT_EQ(replay.comm->ReadManufacturer(text), err::kPortTimeout);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("comes after the last one of the trace"), std::string::npos)
        << reports[1];
    EXPECT_EQ(replay.fixture->Mismatches(), 2u);
}

// The port traces an answer whose checksum is wrong; replayed, the host meets it again.
TEST_F(TraceReplay, AnAnswerWithAWrongChecksumIsReplayedAsItCame) {
    const Results recorded = Record(true);
    ASSERT_EQ(recorded[0].first, err::kPortChecksum);
    SReplayConnection replay(Load());
    EXPECT_EQ(RunRequests(*replay.comm), recorded);
    EXPECT_EQ(replay.fixture->Mismatches(), 0u);
}

TEST_F(TraceReplay, ATraceThatIsNoTraceIsNotReplayed) {
    for (const auto& [path, said] :
         {std::pair{dir.filePath("none.trc").toStdString(), "No such file or directory"},
          std::pair{dir.path().toStdString(), "a folder"}}) {
        std::string error;
        EXPECT_FALSE(CReplayFixture::Load(path, {}, error));
        EXPECT_NE(error.find(said), std::string::npos) << error;
    }
    Record();
    QFile file(QString::fromStdString(tracePath));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const auto lines = file.readAll().count('\n');
    file.write("  9.999    Snd: $ C: 33");  // cut off as the recording ended
    file.close();
    std::string error;
    EXPECT_FALSE(CReplayFixture::Load(tracePath, {}, error));
    EXPECT_NE(error.find("line " + std::to_string(lines + 1) + ": the trace ends inside this line"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("Nothing is replayed."), std::string::npos) << error;
}
