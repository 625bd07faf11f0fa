#pragma once

// The answer targets' input as one answer per exchange, and a bridge that hands the fixture's
// next answer to each request the port writes: so every command gets an answer of its own
// instead of the whole input landing before the first request, where the port drops it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "fuzz/FuzzInput.h"
#include "wire/ProgramIds.h"
#include "wire/Telegram.h"

namespace answerchunks {

// First byte odd: a chain of telegrams, each its 4 header bytes and then its data (the last
// takes what is left), sealed, one answer each. Else pieces of a length byte and that many
// bytes, each one answer as it stands: noise, a cut telegram or several of them.
inline std::deque<std::vector<uint8_t>> ChunksFrom(const uint8_t* data, std::size_t size) {
    std::deque<std::vector<uint8_t>> chunks;
    if (size == 0)
        return chunks;
    if ((data[0] & 1) != 0) {
        fuzzinput::ForEachSealedTelegram(data, size, [&](const uint8_t* bytes, std::size_t count) {
            chunks.emplace_back(bytes, bytes + count);
        });
        return chunks;
    }
    std::size_t at = 1;
    while (at < size) {
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        chunks.emplace_back(data + at + 1, data + at + 1 + n);
        at += 1 + n;
    }
    return chunks;
}

// What the fixture would say: every write queues the next answer; a read takes what is queued
// and never waits.
struct SLine {
    std::deque<std::vector<uint8_t>> answers;
    std::deque<uint8_t> rx;
    // For a read without a request before it (a status poll).
    void GiveNext() {
        if (answers.empty())
            return;
        rx.insert(rx.end(), answers.front().begin(), answers.front().end());
        answers.pop_front();
    }
};

class CChunkChannel : public CBridgeChannel {
  public:
    explicit CChunkChannel(std::shared_ptr<SLine> line) : line_(std::move(line)) {}
    uintptr_t Handle() const override { return 1; }

  protected:
    int Alive() const override { return bridge::kOk; }
    int DoResetDevice() override { return bridge::kOk; }
    int DoSetBaudRate(uint32_t) override { return bridge::kOk; }
    int DoSetDataCharacteristics(uint8_t, uint8_t, uint8_t) override { return bridge::kOk; }
    int DoSetFlowControl(uint16_t, uint8_t, uint8_t) override { return bridge::kOk; }
    int DoSetChars(uint8_t, uint8_t, uint8_t, uint8_t) override { return bridge::kOk; }
    int DoSetEventNotification(uint32_t) override { return bridge::kOk; }
    int DoClearDtr() override { return bridge::kOk; }
    int DoClearRts() override { return bridge::kOk; }
    int DoSetTimeouts(uint32_t, uint32_t) override { return bridge::kOk; }
    int DoPurge(uint32_t) override {
        line_->rx.clear();
        return bridge::kOk;
    }
    int DoRead(uint8_t* buffer, uint32_t count, uint32_t& received) override {
        received = 0;
        while (received < count && !line_->rx.empty()) {
            buffer[received++] = line_->rx.front();
            line_->rx.pop_front();
        }
        return bridge::kOk;
    }
    int DoWrite(const uint8_t*, uint32_t count, uint32_t& written) override {
        written = count;
        line_->GiveNext();
        return bridge::kOk;
    }
    int DoGetStatus(uint32_t& rx, uint32_t& tx, uint32_t& events) override {
        rx = static_cast<uint32_t>(line_->rx.size());
        tx = events = 0;
        return bridge::kOk;
    }
    int DoSetBitMode(uint8_t, uint8_t) override { return bridge::kOk; }
    int DoCyclePort() override { return bridge::kOk; }
    int DoSetLatencyTimer(uint8_t) override { return bridge::kOk; }

  private:
    std::shared_ptr<SLine> line_;
};

class CChunkBridgeDriver : public CBridgeDriver {
  public:
    std::shared_ptr<SLine> line = std::make_shared<SLine>();
    int CreateDeviceInfoList(uint32_t& count) override {
        count = 1;
        return bridge::kOk;
    }
    int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) override {
        nodes = {SBridgeDeviceInfo{0, 0x04036001, "FUZZ0001", "Fuzz bridge", 0}};
        return bridge::kOk;
    }
    int OpenByIndex(uint32_t, std::unique_ptr<CBridgeChannel>& channel) override {
        channel = std::make_unique<CChunkChannel>(line);
        return bridge::kOk;
    }
    int OpenBySerial(const std::string&, std::unique_ptr<CBridgeChannel>& channel) override {
        channel = std::make_unique<CChunkChannel>(line);
        return bridge::kOk;
    }
};

// Which commands ended with success, by name, over the inputs run so far.
using Reached = std::map<std::string, bool>;

// One command of a target, by the name the corpus check reports.
struct SStep {
    const char* name;
    int (*run)(CKVComm& comm, SLine& line);
};

// Steps both answer targets take.
inline int ReadRunningProgram(CKVComm& comm, SLine&) {
    uint16_t pgmId = 0;
    return comm.ReadRunningPgmId(telegram::kNodeController, pgmId);
}
inline int ReadVersionBlockThroughTheBootloader(CKVComm& comm, SLine&) {
    SVersionInfoBlock block;
    const int rc = comm.ReadVersionInfoFromBootloader(pgm::kMainProgram, block);
    (void)block.DateText();
    (void)block.TimeText();
    return rc;
}

// Runs the steps in order on one port whose every exchange gets the input's next answer;
// reached notes each step that ended well.
template <std::size_t N>
void RunSteps(const SStep (&steps)[N], const uint8_t* data, std::size_t size, Reached* reached) {
    auto driver = std::make_shared<CChunkBridgeDriver>();
    auto port = std::make_unique<CKVCommInterfaceFTDI>(driver);
    port->SetPause(0);
    CKVCommKV1000 comm(std::move(port));
    if (comm.Open() != 0)
        return;
    driver->line->answers = ChunksFrom(data, size);
    for (const SStep& step : steps) {
        const int rc = step.run(comm, *driver->line);
        if (reached && rc == 0)
            (*reached)[step.name] = true;
    }
}

// --check-corpus FOLDER: runs every file of the folder once through run (which marks the
// commands it reached) and says which of the names were never reached; the status is 1 then.
inline int CheckCorpus(const char* folder, const std::vector<std::string>& names,
                       void (*run)(const uint8_t*, std::size_t, Reached*)) {
    Reached reached;
    for (const std::string& name : names)
        reached[name] = false;
    std::error_code error;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        run(bytes.data(), bytes.size(), &reached);
        ++inputs;
    }
    if (error) {
        std::fprintf(stderr, "check-corpus: %s: %s\n", folder, error.message().c_str());
        return 1;
    }
    int missing = 0;
    for (const std::string& name : names) {
        if (!reached[name]) {
            std::fprintf(stderr, "check-corpus: no input of %s reaches a good answer of %s\n",
                         folder, name.c_str());
            ++missing;
        }
    }
    std::printf("check-corpus: %d inputs, %zu of %zu commands reached\n", inputs,
                names.size() - static_cast<std::size_t>(missing), names.size());
    return missing == 0 ? 0 : 1;
}

// Runs the check when the arguments ask for it, and ends the program with its status.
inline void CheckCorpusIfAsked(int* argc, char*** argv, const std::vector<std::string>& names,
                               void (*run)(const uint8_t*, std::size_t, Reached*)) {
    for (int i = 1; i + 1 < *argc; ++i)
        if (std::strcmp((*argv)[i], "--check-corpus") == 0)
            std::exit(CheckCorpus((*argv)[i + 1], names, run));
}

// The same for the steps of a target, by their names.
template <std::size_t N>
void CheckStepsIfAsked(int* argc, char*** argv, const SStep (&steps)[N],
                       void (*run)(const uint8_t*, std::size_t, Reached*)) {
    std::vector<std::string> names;
    for (const SStep& step : steps)
        names.push_back(step.name);
    CheckCorpusIfAsked(argc, argv, names, run);
}

}  // namespace answerchunks
