/*
 * Checks how an answer is matched to its request, first as a plain decision and then inside real
 * exchanges. The table test passes pairs of telegrams to the matching function alone. The second
 * test puts unrelated telegrams ahead of the right one on a fake bridge, runs read commands
 * through the whole stack, and then looks in the trace file for what was dropped and what was
 * received. The exchanges run one after another on the same connection and write to the same
 * trace, so the trace is read only after the last of them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "comm/AnswerMatch.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "comm/CommErrors.h"
#include "tests/support/CFakeBridge.h"
#include "tests/support/TelegramBuilder.h"
#include "wire/CommandCodes.h"

namespace {
const STelegram kDmxAddressRead = MakeTelegram('$', 0x38, 0xFE, {});
// Command 0xC1 is answered with 0xC2, so the answer cannot be found by comparing command codes.
const STelegram kRunningQuery = MakeTelegram('#', 0xC1, 0xFE, {'u'});
// The jump is asked of the main program with 0x77, but its answer is a bootloader's: 0xC2 with
// 'u', as for a running program query.
const STelegram kJumpFromMain = MakeTelegram('$', 0x77, 0xFE, {});
// Asked with '%' and answered with '$', so the first data bytes differ as well. Both this and the
// query above get 0xC2 answers, and only that byte tells them apart.
const STelegram kChunkRead = MakeTelegram('#', 0xC1, 0xFE, {'%', 0, 0x83, 0x90});
const STelegram kPanelVersions = MakeTelegram('$', 0x42, 0xFC, {});
}  // namespace

// Start character, command, node and, for 0xC2, the first data byte all count. Command 0x76 is the
// exception: it says the request was not known and is accepted with either start character, but
// only from the node that was asked.
TEST(AnswerMatch, OnlyTheRequestsOwnAnswerIsItsAnswer) {
    struct SCase {
        const char* what;
        STelegram request;
        STelegram answer;
        bool matches;
    };
    const SCase cases[] = {
        {"its answer", kDmxAddressRead, MakeTelegram('!', 0x38, 0xFE, {17, 0}), true},
        {"another node's", kDmxAddressRead, MakeTelegram('!', 0x38, 0xFC, {200, 0}), false},
        {"another command's", kDmxAddressRead, MakeTelegram('!', 0x42, 0xFE, {4, 0}), false},
        {"a bootloader's", kDmxAddressRead, MakeTelegram(':', 0x38, 0xFE, {17, 0}), false},
        {"unknown command", kDmxAddressRead, MakeTelegram('!', 0x76, 0xFE, {}), true},
        {"unknown command, bootloader", kDmxAddressRead, MakeTelegram(':', 0x76, 0xFE, {}), true},
        {"unknown command, other node", kDmxAddressRead, MakeTelegram('!', 0x76, 0xFC, {}), false},
        {"panel's own", kPanelVersions, MakeTelegram('!', 0x42, 0xFC, {2, 0}), true},
        {"controller to panel request", kPanelVersions, MakeTelegram('!', 0x42, 0xFE, {4, 0}),
         false},
        {"query, bootloader", kRunningQuery, MakeTelegram(':', 0xC2, 0xFE, {'u', 0, 0x81, 0x90}),
         true},
        {"query, main program", kRunningQuery, MakeTelegram('!', 0xC2, 0xFE, {'u', 0, 0x83, 0x90}),
         true},
        {"query, a chunk's answer", kRunningQuery,
         MakeTelegram(':', 0xC2, 0xFE, {'$', 0, 1, 2, 3, 4, 5, 6}), false},
        {"query, the request's command", kRunningQuery,
         MakeTelegram('!', 0xC1, 0xFE, {'u', 0, 0x83, 0x90}), false},
        {"query, empty", kRunningQuery, MakeTelegram(':', 0xC2, 0xFE, {}), false},
        {"jump from main", kJumpFromMain, MakeTelegram(':', 0xC2, 0xFE, {'u', 0, 0x81, 0x90}),
         true},
        {"jump from main, own command", kJumpFromMain, MakeTelegram('!', 0x77, 0xFE, {}), false},
        {"chunk", kChunkRead, MakeTelegram(':', 0xC2, 0xFE, {'$', 0, 1, 2, 3, 4, 5, 6}), true},
        {"chunk, a query's answer", kChunkRead, MakeTelegram(':', 0xC2, 0xFE, {'u', 0, 0x82, 0x90}),
         false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsAnswerTo(c.request, c.answer), c.matches) << c.what;
}

// What is not the answer is traced as dropped and never decoded; the true one after it is
// taken, and without it the exchange times out.
TEST(AnswerMatch, AnExchangeDropsWhatIsNotItsAnswerAndWaitsForItsOwn) {
    // The process id keeps test runs at the same time from sharing a trace file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("quantar-answer-match-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(file);
    auto driver = std::make_shared<CFakeBridgeDriver>();
    auto& state = *driver->state;
    auto owned = std::make_unique<CKVCommInterfaceFTDI>(driver);
    // The comm object takes over ownership below. This reference stays valid because the port
    // lives as long as comm does.
    CKVCommInterfaceFTDI& port = *owned;
    port.SetPause(0);
    port.Trace().SetFileName(file.string());
    port.Trace().SetOn(true);
    CKVCommKV1000 comm(std::move(owned));
    ASSERT_EQ(comm.Open(), err::kSuccess);

    // Joins several telegrams into one run of bytes, so that they wait on the line back to back
    // when the exchange starts to read.
    const auto line = [](std::initializer_list<STelegram> telegrams) {
        std::vector<uint8_t> bytes;
        for (const STelegram& t : telegrams) {
            const auto wire = WireBytes(t);
            bytes.insert(bytes.end(), wire.begin(), wire.end());
        }
        return bytes;
    };
    uint16_t address = 0;
    // Two foreign telegrams come first: the right command from another node, with 200 as its
    // address, then another command from the right node. Only the third may supply the 17.
    state.answer =
        line({MakeTelegram('!', 0x38, 0xFC, {200, 0}), MakeTelegram('!', 0x8C, 0xFE, {'x', 0}),
              MakeTelegram('!', 0x38, 0xFE, {17, 0})});
    EXPECT_EQ(comm.ReadDMXAddress(address), err::kSuccess);
    EXPECT_EQ(address, 17);
    EXPECT_TRUE(state.rx.empty());
    EXPECT_EQ(port.Timeout(), CKVCommInterface::kDefaultTimeoutMs) << "the time-out is back";

    state.answer = line({MakeTelegram('!', 0x38, 0xFC, {200, 0})});
    EXPECT_EQ(comm.ReadDMXAddress(address), err::kPortTimeout);
    // It held 17 from the exchange before, so 0 shows that a time-out clears the value.
    EXPECT_EQ(address, 0);

    // The refusal from node 0xFC must not end the exchange; the one from 0xFE does.
    state.answer = line({MakeTelegram('!', 0x76, 0xFC, {}), MakeTelegram('!', 0x76, 0xFE, {})});
    EXPECT_EQ(comm.ReadDMXAddress(address), err::kUnknownCommand);

    uint16_t pgmId = 0;
    state.answer = line({MakeTelegram(':', 0xC2, 0xFE, {'$', 9, 1, 2, 3, 4, 5, 6}),
                         MakeTelegram(':', 0xC2, 0xFE, {'u', 0, 0x82, 0x90})});
    EXPECT_EQ(comm.ReadRunningPgmId(0xFE, pgmId), err::kSuccess);
    EXPECT_EQ(pgmId, 0x9082);

    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    const std::string trace = text.str();
    std::filesystem::remove(file);
    // The count covers start, command, length, address, data and checksum: two data bytes make 4 +
    // 2 + 1 = 7, none make 5 and eight make 13. The bytes listed are only the beginning of each
    // telegram.
    const char* dropped[] = {
        "Drp: 7 unasked bytes    D: 21 38 02 FC C8 00",
        "Drp: 7 unasked bytes    D: 21 8C 02 FE 78 00",
        "Drp: 5 unasked bytes    D: 21 76 00 FC",
        "Drp: 13 unasked bytes    D: 3A C2 08 FE 24 09 01 02",
    };
    for (const char* drop : dropped)
        EXPECT_NE(trace.find(drop), std::string::npos) << drop << "\n" << trace;
    // A dropped telegram must not show up as received too, or the trace would suggest that it was
    // used.
    EXPECT_EQ(trace.find("Rcv: ! C: 38 L: 02 T: FC"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Rcv: ! C: 38 L: 02 T: FE"), std::string::npos) << trace;
}
