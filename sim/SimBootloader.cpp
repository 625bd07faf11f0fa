// Both bootloaders: program jumps, version blocks in chunks and flash programming.
#include <algorithm>

#include "sim/CSimFixture.h"
#include "sim/SimWire.h"
#include "wire/ByteOrder.h"

namespace {

constexpr std::size_t kChunkSize = simwire::kVersionChunkBytes;

// Refusal values of the erase answer.
constexpr uint8_t kRefusedInContext = 1;
constexpr uint8_t kRefusedUnknown = 2;

// End status of a programming.
constexpr uint8_t kDoneBootloaderFailure = 3;
constexpr uint8_t kDoneInitialisationFailed = 4;

// HandleErase uses this to tell its two refusals apart: an id outside these five gets
// kRefusedUnknown, a listed one that the running program may not write gets kRefusedInContext.
bool KnownProgram(uint16_t pgmId) {
    return pgmId == simwire::kPrimaryBootloader || pgmId == simwire::kSecondaryBootloader ||
           pgmId == simwire::kMainProgram || pgmId == simwire::kPwmProcessor ||
           pgmId == simwire::kControlPanelProgram;
}

}  // namespace

void CSimFixture::HandleBootloader(const STelegram& r) {
    const uint8_t start = simwire::kAnswerBoot;
    const uint8_t node = r.Address();
    if (r.Start() != simwire::kRequestBoot) {
        ProtocolError(r, "main-program command sent to a bootloader");
        AnswerUnknown(r);
        return;
    }
    const uint8_t sub = r.Data()[0];
    // A jump request ends a version read in progress, even when the target is not installed and
    // the program stays the same. A '$' after it is refused until a new '%' starts a read.
    if (sub == simwire::kSubJumpPrimary || sub == simwire::kSubJumpSecondary ||
        sub == simwire::kSubStartMain)
        versionChunkNext_ = -1;
    switch (sub) {
        case simwire::kSubRunning:
            AnswerRunning(start, node, running_);
            return;
        case simwire::kSubJumpPrimary:
            running_ = simwire::kPrimaryBootloader;
            programming_ = {};
            AnswerRunning(start, node, running_);
            return;
        case simwire::kSubJumpSecondary:
            // Without a secondary bootloader nothing changes, and a running programming stays
            // active. The answer names the program that runs after the request, so the host learns
            // from its PgmId whether the jump took place.
            if (Installed(simwire::kSecondaryBootloader)) {
                running_ = simwire::kSecondaryBootloader;
                programming_ = {};
            }
            AnswerRunning(start, node, running_);
            return;
        case simwire::kSubStartMain:
            if (!Installed(simwire::kMainProgram)) {
                AnswerRunning(start, node, running_);
                return;
            }
            running_ = simwire::kMainProgram;
            programming_ = {};
            // running_ changes at once, but the main program takes requests only from this moment
            // on. The answer below is held back by the same time: with mainStartMs at 550 it comes
            // 550 ms after the request, just as the start ends.
            mainReadyAt_ = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(scenario_.timing.mainStartMs);
            // The main program gives this answer itself, hence its start character instead of the
            // bootloader's.
            AnswerRunning(simwire::kAnswerMain, node, running_, scenario_.timing.mainStartMs);
            return;
        case simwire::kSubVersionInfo:
        case simwire::kSubVersionNext:
            HandleVersionChunk(r);
            return;
        case simwire::kSubPrepare:
            HandleErase(r);
            return;
        case simwire::kSubBlock:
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
    const bool first = d[0] == simwire::kSubVersionInfo;
    if (first) {
        // Kept for the whole read, because the '$' requests that follow carry only a chunk number.
        versionReadPgmId_ = ReadLe16(d + 2);
    } else if (versionChunkNext_ < 0 || d[1] != versionChunkNext_) {
        // No chunk is sent and versionChunkNext_ keeps its value, so the host can still ask for
        // the expected chunk and go on.
        ProtocolError(
            r, versionChunkNext_ < 0
                   ? std::string("chunk asked without a version block read")
                   : "chunk asked out of turn, expected " + std::to_string(versionChunkNext_));
        return;
    }
    const uint8_t chunk = first ? 0 : d[1];
    // Rounded up so that a partly filled last chunk counts: a block of 100 bytes in chunks of 30
    // would take (100 + 29) / 30 = 4.
    const int chunks = (simwire::kVersionBlockBytes + simwire::kVersionChunkBytes - 1) /
                       simwire::kVersionChunkBytes;
    // After the last chunk this is -1, so one '$' too many is refused like one without a read.
    versionChunkNext_ = chunk + 1 < chunks ? chunk + 1 : -1;
    auto it = blocks_.find(versionReadPgmId_);
    // A program without an entry is answered with a default block, not refused.
    const SVersionInfoBlock block = it == blocks_.end() ? SVersionInfoBlock{} : it->second;
    std::vector<uint8_t> data = {simwire::kSubVersionNext, chunk};
    const std::size_t offset = std::size_t{chunk} * kChunkSize;
    if (offset < block.bytes.size()) {
        // The last chunk may be shorter: for 100 bytes in chunks of 30, chunk 3 starts at 90 and
        // carries 10.
        const std::size_t count = std::min(kChunkSize, block.bytes.size() - offset);
        data.insert(data.end(), block.bytes.begin() + offset, block.bytes.begin() + offset + count);
    }
    AnswerBoot(simwire::kAnswerBoot, r.Address(), data);
}

// The primary bootloader writes only the secondary one; the secondary writes everything else.
bool CSimFixture::MayWrite(uint16_t running, uint16_t pgmId) const {
    if (running == simwire::kPrimaryBootloader)
        return pgmId == simwire::kSecondaryBootloader;
    // While the main program runs nothing can be written; the host has to jump to a bootloader
    // first.
    if (running != simwire::kSecondaryBootloader)
        return false;
    if (pgmId == simwire::kControlPanelProgram)
        return scenario_.controlPanelPresent;
    return pgmId == simwire::kPrimaryBootloader || pgmId == simwire::kMainProgram ||
           pgmId == simwire::kPwmProcessor;
}

void CSimFixture::HandleErase(const STelegram& r) {
    const uint8_t start = simwire::kAnswerBoot;
    const uint16_t pgmId = ReadLe16(r.Data() + 2);
    if (!KnownProgram(pgmId)) {
        AnswerBoot(start, r.Address(), {simwire::kSubPrepare, kRefusedUnknown});
        return;
    }
    if (!MayWrite(running_, pgmId)) {
        AnswerBoot(start, r.Address(), {simwire::kSubPrepare, kRefusedInContext});
        return;
    }
    // The old version and image are gone from here on, before the first block arrives. A
    // programming that is cut off therefore leaves a cleared version block, not the old version.
    blocks_[pgmId].Clear();
    images_[pgmId].clear();
    // Replaces a programming still running, so the host may prepare again at any time and starts
    // over with token 0.
    programming_ = {true, pgmId, 0};
    // Success has the same form as the answer to a written block: it names the token the next
    // block must carry.
    AnswerBoot(start, r.Address(), {simwire::kSubBlock, programming_.token},
               scenario_.timing.eraseMs);
}

// 'q', token, data: one block of the image; a block without data ends the programming.
void CSimFixture::HandleBlock(const STelegram& r) {
    const uint8_t start = simwire::kAnswerBoot;
    const int writeMs = scenario_.timing.blockWriteMs;
    if (!programming_.active) {
        ProtocolError(r, "program block without a prepared programming");
        AnswerBoot(start, r.Address(), {simwire::kSubDone, kDoneInitialisationFailed});
        return;
    }
    // A wrong token ends the programming. The bytes received so far stay in the image, the version
    // block stays cleared, and the host must prepare again.
    if (r.Data()[1] != programming_.token) {
        ProtocolError(r, "block token " + std::to_string(r.Data()[1]) + ", expected " +
                             std::to_string(programming_.token));
        programming_.active = false;
        AnswerBoot(start, r.Address(), {simwire::kSubDone, kDoneBootloaderFailure});
        return;
    }
    const uint16_t pgmId = programming_.pgmId;
    std::vector<uint8_t>& image = images_[pgmId];
    // Sub-command and token take two bytes, so a length of 34 brings 32 image bytes and a length
    // of 2 is the end mark.
    if (r.Length() > 2) {
        image.insert(image.end(), r.Data() + 2, r.Data() + r.Length());
        // The token is one byte and wraps: after block 255 the fixture expects 0 again, so the
        // number of blocks is not limited by it.
        ++programming_.token;
        AnswerBoot(start, r.Address(), {simwire::kSubBlock, programming_.token}, writeMs);
        return;
    }
    programming_.active = false;
    // A scenario can make the end of this component's programming fail; without an entry the
    // status is 0, success.
    auto it = faults_.programmingStatus.find(pgmId);
    const uint8_t status = it == faults_.programmingStatus.end() ? 0 : it->second;
    // A simulated image carries its version block in its first bytes.
    SVersionInfoBlock& block = blocks_[pgmId];
    block.Clear();
    // After a failed status, or with an image too short to hold a version block, the component is
    // left with the cleared block.
    if (status == 0 && image.size() >= std::size_t{simwire::kVersionBlockBytes})
        std::copy_n(image.begin(), simwire::kVersionBlockBytes, block.bytes.begin());
    AnswerBoot(start, r.Address(), {simwire::kSubDone, status}, writeMs);
}
