// What a device's threads share with the main thread: texts read while a job runs, jobs and
// workers ended by an exception, and jobs cancelled in their waits and log reads.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "comm/CommErrors.h"
#include "support/CommandCodes.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CFakeBridge.h"
#include "tests/support/CoreFixture.h"

namespace {
constexpr auto kGuard = std::chrono::seconds(20);  // far below any wait a cancel cuts short
constexpr int kLongWaitMs = 120000;

int Requests(const CSimFixture& fixture, uint8_t command) {
    int count = 0;
    for (const STelegram& t : fixture.ReceivedTelegrams())
        count += t.Command() == command ? 1 : 0;
    return count;
}
}  // namespace

TEST(DeviceThreads, TextsReadWhileTheInitJobRunsAreWhole) {
    SCoreFixture core;
    SSimScenario s = CurrentFixture();
    // Longer than a string keeps inside itself, so a torn read would touch freed memory.
    s.description = "QL-WashStudioProfile Quantar";
    s.serials[0] = "F-1001-2002-3003-4004";
    s.serials[1] = "C-2002-3003-4004-5005";
    s.manufacturer = "Quantar Lighting Manufacturing";
    core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    const std::string name = "QL-WashStudioProfile (F-1001-2002-3003-4004)";

    std::set<std::string> names;
    std::set<std::string> types;
    for (int round = 0; round < 4; ++round) {
        const std::size_t before = core.events.jobsDone.size();
        device->StartJob(CDeviceEx::kJobInit,
                         round == 0 ? CDeviceEx::kReplyConnect : CDeviceEx::kReplyRefresh);
        // What the status bar and the pages read, over and over, while the job reads.
        while (core.events.jobsDone.size() == before) {
            names.insert(device->DeviceName());
            types.insert(device->TypeText());
            for (int i = 0; i < CDevice::kSerialCount; ++i)
                (void)device->SerialNumber(i);
            (void)device->Manufacturer();
            (void)device->MainVersionText();
            (void)device->PrBLVersionText();
            (void)device->CalibrationDateText();
            (void)device->DMXModes();
            (void)device->FanModes();
            (void)device->SignalLossModes();
            (void)device->Capabilities();
            (void)device->DMXAddress();
            core.queue.ProcessPending();
        }
        ASSERT_EQ(core.events.jobsDone.back().result, 0);
    }
    // Before the first read ends nothing is known; after it, the whole name.
    for (const std::string& seen : names)
        EXPECT_TRUE(seen == " ()" || seen == name) << seen;
    for (const std::string& seen : types)
        EXPECT_TRUE(seen.empty() || seen == s.description) << seen;
    EXPECT_EQ(device->DeviceName(), name);
}

namespace {
// A bridge driver that throws where it should return a code.
class CThrowingDriver : public CFakeBridgeDriver {
  public:
    int OpenBySerial(const std::string&, std::unique_ptr<CBridgeChannel>&) override {
        throw std::runtime_error("USB context lost");
    }
};

class CThrowingWorker : public CDeviceWorker {
  public:
    CThrowingWorker(std::string name, CDeviceEx& device, bool standard)
        : CDeviceWorker(std::move(name), device), standard_(standard) {}

  protected:
    int Run() override {
        if (standard_)
            throw std::logic_error("update list changed");
        throw 7;
    }

  private:
    bool standard_;
};
}  // namespace

TEST(DeviceThreads, AJobEndedByAnExceptionFailsWithItsText) {
    const char* text = "Quantar Manager: std::runtime_error: USB context lost";
    for (int kind : {CDeviceEx::kJobInit, CDeviceEx::kJobRestart, CDeviceEx::kJobErrorLog,
                     CDeviceEx::kJobIdentify}) {
        SCoreFixture core;
        core.context.driver = std::make_shared<CThrowingDriver>();
        auto device = core.MakeDevice(CurrentFixture());
        device->StartJob(kind, CDeviceEx::kReplyRefresh);
        ASSERT_TRUE(core.WaitForJobs(1)) << kind;
        EXPECT_EQ(core.events.jobsDone[0].result, err::kCommon) << kind;
        EXPECT_EQ(core.events.jobsDone[0].failure, text) << kind;
        EXPECT_TRUE(core.events.Logged(text)) << kind;
        ASSERT_EQ(core.events.questions.size(), 1u) << kind;
        EXPECT_EQ(core.events.questions[0].text, text) << kind;
        // The operation the exception left is not counted as running on.
        core.queue.WaitUntil([&] { return !device->IsBusy(); }, std::chrono::seconds(5));
        EXPECT_EQ(device->BusyCount(), 0) << kind;
        EXPECT_EQ(device->StatusText(), "") << kind;
    }
}

TEST(DeviceThreads, AWorkerEndedByAnExceptionFailsWithItsText) {
    const struct {
        bool update;
        bool standard;
        const char* text;
    } cases[] = {
        {true, true, "Quantar Manager: std::logic_error: update list changed"},
        {false, false, "ThreadCheckFirmwareVersions: Unknown exception!"},
    };
    for (const auto& c : cases) {
        SCoreFixture core;
        auto device = core.MakeDevice(CurrentFixture());
        const char* name = c.update ? "ThreadUpdate" : "ThreadCheckFirmwareVersions";
        auto worker = std::make_unique<CThrowingWorker>(name, *device, c.standard);
        CDeviceWorker* started = worker.get();
        if (c.update)
            device->StartUpdate(std::move(worker));
        else
            device->StartVersionCheck(std::move(worker));
        auto& ends = c.update ? core.events.updatesFinished : core.events.versionsChecked;
        ASSERT_TRUE(core.queue.WaitUntil([&] { return !ends.empty(); }, kGuard)) << name;
        EXPECT_EQ(ends[0].second, err::kCommon) << name;
        EXPECT_EQ(started->FailureText(), c.text) << name;
        EXPECT_TRUE(core.events.Logged(c.text)) << name;
        ASSERT_EQ(core.events.questions.size(), 1u) << name;
        EXPECT_EQ(core.events.questions[0].text, c.text) << name;
        EXPECT_EQ(device->BusyCount(), 0) << name;
        device->WaitForThreads();
    }
}

// A job cancelled once its operation has begun (the busy count reaches 2) ends at once,
// leaves the fixture as it found it and says it was cancelled.
TEST(DeviceThreads, ACancelledJobEndsWithoutWaitingOutItsWaitOrItsLog) {
    const struct {
        const char* name;
        SSimScenario scenario;
        int jobKind;
        int replyKind;
        std::function<void(const CSimFixture&)> check;
    } cases[] = {
        {"new identify", CurrentFixture(), CDeviceEx::kJobIdentify, CDeviceEx::kReplyIdentify,
         [](const CSimFixture& f) {
             EXPECT_EQ(f.IdentifyOnCount(), 1);
             EXPECT_FALSE(f.IdentifyOn()) << "switched off again";
         }},
        {"old identify", OldFixture(), CDeviceEx::kJobIdentify, CDeviceEx::kReplyIdentify,
         [](const CSimFixture& f) {
             EXPECT_EQ(f.IdentifyOnCount(), 1) << "no second round";
             EXPECT_FALSE(f.IdentifyOn());
             EXPECT_EQ(Requests(f, cmd::kOldIdentifyEnd), 1) << "ended as always";
         }},
        {"restart", CurrentFixture(), CDeviceEx::kJobRestart, CDeviceEx::kReplyRestart,
         [](const CSimFixture& f) {
             EXPECT_EQ(f.Restarts(), 1);
             EXPECT_EQ(Requests(f, cmd::kBootloader), 1) << "only the init's, no re-read";
         }},
        {"service log", CurrentFixture(), CDeviceEx::kJobServiceLog, CDeviceEx::kReplyServiceLog,
         [](const CSimFixture& f) { EXPECT_EQ(Requests(f, cmd::kServiceLog), 0); }},
        {"error log", CurrentFixture(), CDeviceEx::kJobErrorLog, CDeviceEx::kReplyErrorLog,
         [](const CSimFixture& f) { EXPECT_EQ(Requests(f, cmd::kErrorLog), 0); }},
        {"old error log", OldFixture(), CDeviceEx::kJobErrorLog, CDeviceEx::kReplyErrorLog,
         [](const CSimFixture& f) { EXPECT_EQ(Requests(f, cmd::kOldErrorLog), 0); }},
    };
    for (const auto& c : cases) {
        SCoreFixture core;
        auto fixture = core.simDriver->Plug(c.scenario);
        auto device = core.MakeDevice(c.scenario);
        device->SetTimings({kLongWaitMs, kLongWaitMs, kLongWaitMs, 20});
        device->StartJob(CDeviceEx::kJobInit, CDeviceEx::kReplyConnect);
        ASSERT_TRUE(core.WaitForJobs(1)) << c.name;
        ASSERT_EQ(core.events.jobsDone[0].result, 0) << c.name;

        core.events.onRefresh = [&](CDeviceEx& d, int busy) {
            if (busy == 2)
                d.CancelThreads();
        };
        device->StartJob(c.jobKind, c.replyKind);
        ASSERT_TRUE(core.WaitForJobs(2, kGuard)) << c.name << " waited out its wait";
        core.events.onRefresh = nullptr;
        EXPECT_EQ(core.events.jobsDone[1].result, CDevice::kCancelled) << c.name;
        EXPECT_EQ(device->GetErrorText(CDevice::kCancelled), "Operation cancelled");
        c.check(*fixture);
        if (c.jobKind == CDeviceEx::kJobServiceLog || c.jobKind == CDeviceEx::kJobErrorLog) {
            EXPECT_NE(device->DiagnosticsText().find("failed! Error -62: Operation cancelled."),
                      std::string::npos)
                << c.name << ": " << device->DiagnosticsText();
        }
        device->WaitForThreads();
    }
}
