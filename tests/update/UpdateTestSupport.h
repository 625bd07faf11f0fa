/*
 * Builds update files for tests and runs version checks and updates against a simulated fixture.
 * An SUpdateFileSpec becomes a version block and an image, SUpdateFolder writes both into one file
 * in a temporary directory, and SUpdateBench points a connected device at that folder. Check and
 * Update start the workers and poll the core until CUpdateEvents has recorded one more result. A
 * test has to fill the folder before it builds the device's update list from it.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "comm/CommErrors.h"
#include "device/DeviceReports.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CoreFixture.h"
#include "update/CThreadCheckFirmwareVersions.h"
#include "update/CThreadUpdate.h"
#include "update/UpdateList.h"
#include "wire/CommandCodes.h"

// One update file: its own version block, then the image the bootloader gets. A simulated
// fixture takes the image's first 64 bytes as the installed block, so the image repeats it.
struct SUpdateFileSpec {
    uint16_t pgmId = 0;
    std::array<uint16_t, 4> version{};
    std::string date = "Jun  1 2026";
    std::string time = "12:00:00";
    std::size_t codeBytes = 200;
};

inline SVersionInfoBlock MakeBlock(const SUpdateFileSpec& spec) {
    SVersionInfoBlock block;
    block.SetWord(SVersionInfoBlock::kPgmIdOffset, spec.pgmId);
    block.SetWord(SVersionInfoBlock::kMajorOffset, spec.version[0]);
    // The older field packs minor and build for the main program.
    const bool main = spec.pgmId == pgm::kMainProgram;
    // The mask keeps a large build out of the minor's byte. Version 1.74.2 of the main program
    // packs to 74 << 8 | 2 = 0x4A02; another component at 3.7 stores plain 7.
    block.SetWord(SVersionInfoBlock::kPackedVersionOffset,
                  main ? static_cast<uint16_t>(spec.version[1] << 8 | (spec.version[2] & 0xFF))
                       : spec.version[1]);
    block.SetWord(SVersionInfoBlock::kPart2Offset, spec.version[1]);
    block.SetWord(SVersionInfoBlock::kPart3Offset, spec.version[2]);
    block.SetWord(SVersionInfoBlock::kPart4Offset, spec.version[3]);
    block.SetText(SVersionInfoBlock::kDateOffset, SVersionInfoBlock::kDateSize, spec.date);
    block.SetText(SVersionInfoBlock::kTimeOffset, SVersionInfoBlock::kTimeSize, spec.time);
    return block;
}

// The bytes the bootloader should receive for spec.
inline std::vector<uint8_t> MakeImage(const SUpdateFileSpec& spec) {
    const SVersionInfoBlock block = MakeBlock(spec);
    std::vector<uint8_t> image(block.bytes.begin(), block.bytes.end());
    // The code bytes follow from index and PgmId, so images of PgmIds with different low bytes
    // cannot be confused in a comparison. PgmId 0x9083 gives 0x83, 0x90, 0x9D and so on, repeating
    // after 256 bytes.
    for (std::size_t i = 0; i < spec.codeBytes; ++i)
        image.push_back(static_cast<uint8_t>(i * 13 + spec.pgmId));
    return image;
}

inline void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

inline std::vector<uint8_t> UpdateFileBytes(const SUpdateFileSpec& spec) {
    const SVersionInfoBlock block = MakeBlock(spec);
    // The block goes in twice, once for the file and once as the start of the image. With a
    // 64-byte block and the default 200 code bytes the file is 328 bytes long.
    std::vector<uint8_t> bytes(block.bytes.begin(), block.bytes.end());
    const std::vector<uint8_t> image = MakeImage(spec);
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

inline void WriteText(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// The description of the five components of "Quantar QL" (the model of "Quantar QL-Wash").
inline const char* kFullDescription =
    "[Update_Quantar QL]\n"
    "FileWildcards=*.hey;*.bin\n"
    "pixPrBo=$9081\npixPrBo_Description=Primary Bootloader\n"
    "pixSeBo=$9082\npixSeBo_Description=Secondary Bootloader\n"
    "pixMain=$9083\npixMain_Description=Main program\n"
    "pixData=$9090\npixData_Description=PWM processor\n"
    "pixData2=$9103\npixData2_Description=Control panel\npixData2_Optional=1\n";

// An update folder in a temporary directory.
struct SUpdateFolder {
    QTemporaryDir dir;
    std::string Path() const { return dir.path().toStdString() + "/"; }
    QString File(const QString& name) const { return dir.filePath(name); }
    void Description(const std::string& text = kFullDescription) {
        WriteText(File("Update_Quantar QL.ini"), text);
    }
    void Add(const QString& name, const SUpdateFileSpec& spec) {
        WriteBytes(File(name), UpdateFileBytes(spec));
    }
};

// Core events that also keep the ends of checks and updates.
class CUpdateEvents : public CRecordingEvents {
  public:
    std::vector<int> checked;
    std::vector<int> finished;
    int progressNotices = 0;
    void VersionsChecked(CDeviceEx&, int result) override { checked.push_back(result); }
    void UpdateFinished(CDeviceEx&, int result) override { finished.push_back(result); }
    void UpdateProgress(CDeviceEx&) override { ++progressNotices; }
};

// A read device over the sim driver with an update folder.
struct SUpdateBench {
    explicit SUpdateBench(const SSimScenario& scenario) {
        // The events must be in place before the init job starts, or its end would not be recorded
        // in jobsDone and the wait below would run to its 20 second limit.
        core.context.events = &events;
        fixture = core.simDriver->Plug(scenario);
        device = core.MakeDevice(scenario);
        device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
        EXPECT_TRUE(core.queue.WaitUntil([&] { return !events.jobsDone.empty(); },
                                         std::chrono::seconds(20)));
        device->SetUpdateFolder(folder.Path());
    }
    // The workers use the device and report to events, so they have to end before the members go.
    ~SUpdateBench() { device->WaitForThreads(); }

    int Check() {
        const std::size_t before = events.checked.size();
        CThreadCheckFirmwareVersions::StartOn(*device);
        // Waits for one more result than before, so that Check can run several times on one bench.
        // When polling ends without it, the expectation fails and 1 is returned instead of an old
        // result.
        EXPECT_TRUE(core.PollUntil([&] { return events.checked.size() > before; }));
        return events.checked.size() > before ? events.checked.back() : 1;
    }
    // Runs an update; watch runs on the main thread while it goes on.
    int Update(const std::function<void()>& watch = {}) {
        const std::size_t before = events.finished.size();
        CThreadUpdate::StartOn(*device, timings);
        EXPECT_TRUE(core.PollUntil([&] {
            if (watch)
                watch();
            return events.finished.size() > before;
        }));
        return events.finished.size() > before ? events.finished.back() : 1;
    }
    void Select(std::initializer_list<uint16_t> pgmIds) {
        // Sets the tick of every entry, so components not named are unticked; an id that is not in
        // the list has no effect.
        for (auto& entry : device->UpdateList())
            entry.selected = std::find(pgmIds.begin(), pgmIds.end(), entry.pgmId) != pgmIds.end();
    }
    SUpdateListEntry* Entry(uint16_t pgmId) {
        for (auto& entry : device->UpdateList())
            if (entry.pgmId == pgmId)
                return &entry;
        return nullptr;
    }
    std::string Log() { return device->UpdateLogSnapshot(); }
    // Erase telegrams the fixture received, by PgmId.
    std::vector<uint16_t> Erased() const {
        // Telegrams shorter than four bytes have no PgmId to read. It comes low byte first: 0x82,
        // 0x90 gives 0x9082. A component erased twice appears twice.
        std::vector<uint16_t> erased;
        for (const STelegram& t : fixture->ReceivedTelegrams())
            if (t.Command() == cmd::kBootloader && t.Length() >= 4 &&
                t.Data()[0] == bootcmd::kPrepare)
                erased.push_back(static_cast<uint16_t>(t.Data()[2] | t.Data()[3] << 8));
        return erased;
    }

    // Members are destroyed from the last to the first: the device goes before the fixture,
    // folder, events and core it works with, so this order matters.
    SCoreFixture core;
    CUpdateEvents events;
    SUpdateFolder folder;
    std::shared_ptr<CSimFixture> fixture;
    std::unique_ptr<CDeviceEx> device;
    SUpdateTimings timings{10, 1500};
};
