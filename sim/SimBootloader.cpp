// Both bootloaders: program jumps, version blocks in chunks and flash programming.
#include <algorithm>

#include "sim/CSimFixture.h"
#include "support/ByteOrder.h"
#include "support/CommandCodes.h"
#include "support/ProgramIds.h"

namespace {

constexpr uint8_t kStatusTooLittleData = 252;
constexpr std::size_t kChunkSize = 6;

// Refusal values of the erase answer.
constexpr uint8_t kRefusedInContext = 1;
constexpr uint8_t kRefusedUnknown = 2;

// End status of a programming.
constexpr uint8_t kDoneBootloaderFailure = 3;
constexpr uint8_t kDoneInitialisationFailed = 4;

bool KnownProgram(uint16_t pgmId) {
    return pgmId == pgm::kPrimaryBootloader || pgmId == pgm::kSecondaryBootloader ||
           pgmId == pgm::kMainProgram || pgmId == pgm::kPwmProcessor || pgmId == pgm::kControlPanel;
}

}  // namespace

void CSimFixture::HandleBootloader(const STelegram& r) {
    const uint8_t start = telegram::kStartAnswerBootloader;
    const uint8_t node = r.Address();
    if (r.Start() != telegram::kStartBootloader || r.Command() != cmd::kBootloader ||
        r.Length() < 1) {
        AnswerUnknown(r);
        return;
    }
    switch (r.Data()[0]) {
        case bootcmd::kRunningProgram:
            AnswerRunning(start, node, m_running);
            return;
        case bootcmd::kJumpPrimary:
            m_running = pgm::kPrimaryBootloader;
            m_programming = {};
            AnswerRunning(start, node, m_running);
            return;
        case bootcmd::kJumpSecondary:
            if (Installed(pgm::kSecondaryBootloader)) {
                m_running = pgm::kSecondaryBootloader;
                m_programming = {};
            }
            AnswerRunning(start, node, m_running);
            return;
        case bootcmd::kStartMain:
            if (!Installed(pgm::kMainProgram)) {
                AnswerRunning(start, node, m_running);
                return;
            }
            m_running = pgm::kMainProgram;
            m_programming = {};
            AnswerRunning(telegram::kStartAnswer, node, m_running, m_scenario.timing.mainStartMs);
            return;
        case bootcmd::kVersionInfo:
        case bootcmd::kVersionInfoNext:
            HandleVersionChunk(r);
            return;
        case bootcmd::kPrepare:
            HandleErase(r);
            return;
        case bootcmd::kBlock:
            HandleBlock(r);
            return;
        default:
            AnswerUnknown(r);
            return;
    }
}

// '%', 0, PgmId starts a block read with chunk 0; '$', n asks chunk n of that block.
void CSimFixture::HandleVersionChunk(const STelegram& r) {
    const uint8_t* d = r.Data();
    const bool first = d[0] == bootcmd::kVersionInfo;
    if (r.Length() < (first ? 4 : 2)) {
        AnswerBoot(telegram::kStartAnswerBootloader, r.Address(), {d[0], kStatusTooLittleData});
        return;
    }
    if (first)
        m_versionReadPgmId = ReadLe16(d + 2);
    const uint8_t chunk = first ? 0 : d[1];
    auto it = m_blocks.find(m_versionReadPgmId);
    const SVersionInfoBlock block = it == m_blocks.end() ? SVersionInfoBlock{} : it->second;
    std::vector<uint8_t> data = {bootcmd::kVersionInfoNext, chunk};
    const std::size_t offset = std::size_t{chunk} * kChunkSize;
    if (offset < block.bytes.size()) {
        const std::size_t count = std::min(kChunkSize, block.bytes.size() - offset);
        data.insert(data.end(), block.bytes.begin() + offset, block.bytes.begin() + offset + count);
    }
    AnswerBoot(telegram::kStartAnswerBootloader, r.Address(), data);
}

// The primary bootloader writes only the secondary one; the secondary writes everything else.
bool CSimFixture::MayWrite(uint16_t running, uint16_t pgmId) const {
    if (running == pgm::kPrimaryBootloader)
        return pgmId == pgm::kSecondaryBootloader;
    if (running != pgm::kSecondaryBootloader)
        return false;
    if (pgmId == pgm::kControlPanel)
        return m_scenario.controlPanelPresent;
    return pgmId == pgm::kPrimaryBootloader || pgmId == pgm::kMainProgram ||
           pgmId == pgm::kPwmProcessor;
}

void CSimFixture::HandleErase(const STelegram& r) {
    const uint8_t start = telegram::kStartAnswerBootloader;
    if (r.Length() < 4) {
        AnswerBoot(start, r.Address(), {bootcmd::kPrepare, kStatusTooLittleData});
        return;
    }
    const uint16_t pgmId = ReadLe16(r.Data() + 2);
    if (!KnownProgram(pgmId)) {
        AnswerBoot(start, r.Address(), {bootcmd::kPrepare, kRefusedUnknown});
        return;
    }
    if (!MayWrite(m_running, pgmId)) {
        AnswerBoot(start, r.Address(), {bootcmd::kPrepare, kRefusedInContext});
        return;
    }
    m_blocks[pgmId].Clear();
    m_images[pgmId].clear();
    m_programming = {true, pgmId, 0};
    AnswerBoot(start, r.Address(), {bootcmd::kBlock, m_programming.token},
               m_scenario.timing.eraseMs);
}

// 'q', token, data: one block of the image; a block without data ends the programming.
void CSimFixture::HandleBlock(const STelegram& r) {
    const uint8_t start = telegram::kStartAnswerBootloader;
    const int writeMs = m_scenario.timing.blockWriteMs;
    if (!m_programming.active || r.Length() < 2) {
        AnswerBoot(start, r.Address(), {bootcmd::kDone, kDoneInitialisationFailed});
        return;
    }
    if (r.Data()[1] != m_programming.token) {
        m_programming.active = false;
        AnswerBoot(start, r.Address(), {bootcmd::kDone, kDoneBootloaderFailure});
        return;
    }
    const uint16_t pgmId = m_programming.pgmId;
    std::vector<uint8_t>& image = m_images[pgmId];
    if (r.Length() > 2) {
        image.insert(image.end(), r.Data() + 2, r.Data() + r.Length());
        ++m_programming.token;
        AnswerBoot(start, r.Address(), {bootcmd::kBlock, m_programming.token}, writeMs);
        return;
    }
    m_programming.active = false;
    auto it = m_faults.programmingStatus.find(pgmId);
    const uint8_t status = it == m_faults.programmingStatus.end() ? 0 : it->second;
    // A simulated image carries its version block in its first bytes.
    SVersionInfoBlock& block = m_blocks[pgmId];
    block.Clear();
    if (status == 0 && image.size() >= SVersionInfoBlock::kSize)
        std::copy_n(image.begin(), SVersionInfoBlock::kSize, block.bytes.begin());
    AnswerBoot(start, r.Address(), {bootcmd::kDone, status}, writeMs);
}
