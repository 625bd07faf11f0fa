#include <chrono>
#include <cstring>
#include <thread>

#include "comm/CKVComm.h"
#include "comm/CPortSettingsScope.h"
#include "comm/CommErrors.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

namespace {
using telegram::kNodeController;
using telegram::kStartBootloader;
using telegram::kStartMain;

constexpr std::size_t kVersionChunkBytes = 6;

}  // namespace

int CKVComm::QueryRunningPgmId(uint8_t node, uint16_t& pgmId) {
    STelegram request =
        Request(kStartBootloader, cmd::kBootloader, node, {bootcmd::kRunningProgram});
    STelegram answer;
    const int rc = Exchange(request, answer);
    return rc != err::kSuccess ? rc : DecodeRunningProgram(answer, pgmId);
}

int CKVComm::ReadRunningPgmId(uint8_t node, uint16_t& pgmId) {
    pgmId = 0;
    return Locked([&] { return QueryRunningPgmId(node, pgmId); });
}

int CKVComm::Jump(uint8_t start, uint8_t command, std::initializer_list<uint8_t> data,
                  uint16_t expected, uint16_t& pgmId, bool reRead) {
    pgmId = 0;
    return Locked([&] {
        int rc;
        {
            // The program being left needs longer to answer than a plain request.
            CPortSettingsScope settings(Interface());
            settings.SetPause(kJumpPauseMs);
            settings.RaiseTimeoutTo(kJumpTimeoutMs);
            STelegram request = Request(start, command, kNodeController, data);
            STelegram answer;
            rc = Exchange(request, answer);
            if (rc == err::kSuccess)
                rc = DecodeRunningProgram(answer, pgmId);
        }
        if (rc == err::kSuccess && reRead)
            rc = QueryRunningPgmId(kNodeController, pgmId);
        if (rc == err::kSuccess && pgmId != expected)
            rc = err::kJumpFailed;
        return rc;
    });
}

int CKVComm::JumpFromMainToPrimaryBootloader(uint16_t& pgmId, bool reRead) {
    return Jump(kStartMain, cmd::kJumpToBootloader, {}, pgm::kPrimaryBootloader, pgmId, reRead);
}

int CKVComm::JumpToPrimaryBootloader(uint16_t& pgmId, bool reRead) {
    return Jump(kStartBootloader, cmd::kBootloader, {bootcmd::kJumpPrimary},
                pgm::kPrimaryBootloader, pgmId, reRead);
}

int CKVComm::JumpToSecondaryBootloader(uint16_t& pgmId, bool reRead) {
    return Jump(kStartBootloader, cmd::kBootloader, {bootcmd::kJumpSecondary},
                pgm::kSecondaryBootloader, pgmId, reRead);
}

int CKVComm::StartMainProgram(uint16_t& pgmId) {
    pgmId = 0;
    return Locked([&] {
        STelegram request =
            Request(kStartBootloader, cmd::kBootloader, kNodeController, {bootcmd::kStartMain});
        int rc = SendOnly(request);
        if (rc != err::kSuccess)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStartMainWaitMs));
        STelegram answer;
        rc = ReceiveOnly(answer);
        if (rc == err::kPortTimeout) {
            // The main program may have started without a word; ask it.
            uint16_t running = 0;
            rc = QueryRunningPgmId(kNodeController, running);
            if (rc != err::kSuccess || running != pgm::kMainProgram)
                return err::kJumpFailed;
            pgmId = running;
            return err::kSuccess;
        }
        if (rc != err::kSuccess)
            return err::kJumpFailed;
        if (answer.Command() != cmd::kBootloaderAnswer || answer.Length() < 1 ||
            answer.Data()[0] != bootcmd::kRunningProgram) {
            STelegram dropped;
            (void)ReceiveOnly(dropped);
            return err::kInvalidMessage;
        }
        // A bootloader without a main program to start answers too, with its own PgmId.
        rc = DecodeRunningProgram(answer, pgmId);
        return rc == err::kSuccess && pgmId != pgm::kMainProgram ? err::kJumpFailed : rc;
    });
}

int CKVComm::ReadVersionInfoFromBootloader(uint16_t pgmId, SVersionInfoBlock& block) {
    block.Clear();
    return Locked([&] {
        // The bootloader keeps the chunk position, so the whole read holds the lock.
        STelegram request = Request(kStartBootloader, cmd::kBootloader, kNodeController,
                                    {bootcmd::kVersionInfo, 0, LowByte(pgmId), HighByte(pgmId)});
        std::size_t filled = 0;
        for (uint8_t chunk = 0;; ++chunk) {
            STelegram answer;
            std::size_t chunkBytes = 0;
            int rc = Exchange(request, answer);
            if (rc == err::kSuccess)
                rc = DecodeVersionChunk(answer, chunk, block, filled, chunkBytes);
            if (rc != err::kSuccess) {
                block.Clear();
                return rc;
            }
            if (filled >= SVersionInfoBlock::kSize || chunkBytes != kVersionChunkBytes)
                break;
            request = Request(kStartBootloader, cmd::kBootloader, kNodeController,
                              {bootcmd::kVersionInfoNext, static_cast<uint8_t>(chunk + 1)});
        }
        block.Normalise();
        return err::kSuccess;
    });
}

int CKVComm::PrepareProgramming(uint16_t value) {
    return Locked([&] {
        CPortSettingsScope settings(Interface());
        settings.SetPause(kPreparePauseMs);
        STelegram request = Request(kStartBootloader, cmd::kBootloader, kNodeController,
                                    {bootcmd::kPrepare, 0, LowByte(value), HighByte(value)});
        return SendOnly(request);
    });
}

int CKVComm::SendProgramBlock(uint8_t token, const uint8_t* data, std::size_t count) {
    if (count > kMaxBlockBytes)
        return err::kInvalidValue;
    return Locked([&] {
        CPortSettingsScope settings(Interface());
        settings.SetPause(kBlockPauseMs);
        uint8_t payload[kMaxBlockBytes + 2] = {bootcmd::kBlock, token};
        if (count > 0)
            std::memcpy(payload + 2, data, count);
        STelegram request =
            Request(kStartBootloader, cmd::kBootloader, kNodeController, payload, count + 2);
        return SendOnly(request);
    });
}

int CKVComm::PollProgrammingStatus(EProgrammingStep& step, uint8_t& value) {
    step = EProgrammingStep::kEnded;
    value = 0;
    return Locked([&] {
        STelegram answer;
        const int rc = ReceiveOnly(answer);
        return rc != err::kSuccess ? rc : DecodeProgrammingStatus(answer, step, value);
    });
}
