// What a device's threads share with the main thread: texts read while a job runs, jobs and
// workers ended by an exception, and jobs cancelled in their waits and log reads.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CFakeBridge.h"
#include "tests/support/CoreFixture.h"
#include "wire/CommandCodes.h"

namespace {
constexpr auto kGuard = std::chrono::seconds(20);  // far below any wait a cancel cuts short
// Two minutes, six times kGuard: a job that sat out such a wait would miss the guard, so an end
// within 20 s shows that the cancel cut the wait short.
constexpr int kLongWaitMs = 120000;

// Counts the telegrams with this command that reached the simulated fixture; zero shows that a
// cancelled job had not sent that request.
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
    // The name drops " Quantar" from the description and puts serials[0] in brackets. It is made
    // of two texts, both empty before the first read, which then gives " ()".
    const std::string name = "QL-WashStudioProfile (F-1001-2002-3003-4004)";

    // A set keeps a repeated value once, so the many reads stay small, while a single torn value
    // would remain as an extra element and fail the checks at the end.
    std::set<std::string> names;
    std::set<std::string> types;
    for (int round = 0; round < 4; ++round) {
        // Counted before the start, so that the loop below ends on this round's job and not on an
        // earlier one's.
        const std::size_t before = core.events.jobsDone.size();
        // Round 0 reads into a device that knows nothing yet; the three later rounds read again
        // while the getters already have texts to return.
        device->StartJob(EJobKind::kInit, round == 0 ? EReplyKind::kConnect : EReplyKind::kRefresh);
        // What the status bar and the pages read, over and over, while the job reads.
        while (core.events.jobsDone.size() == before) {
            names.insert(device->DeviceName());
            types.insert(device->TypeText());
            for (ESerial item : kAllSerials)
                (void)device->SerialNumber(item);
            (void)device->Manufacturer();
            (void)device->MainVersionText();
            (void)device->PrBLVersionText();
            (void)device->CalibrationDateText();
            (void)device->DMXModes();
            (void)device->FanModes();
            (void)device->SignalLossModes();
            (void)device->Capabilities();
            (void)device->DMXAddress();
            // The job's work for the main thread runs here, between two passes of reads; without
            // it the job's end would not reach jobsDone and the loop would go on.
            core.queue.ProcessPending();
        }
        ASSERT_EQ(core.events.jobsDone.back().result, 0);
    }
    // Before the first read ends nothing is known; after it, the whole name.
    for (const std::string& seen : names)
        EXPECT_TRUE(seen == " ()" || seen == name) << seen;
    for (const std::string& seen : types)
        EXPECT_TRUE(seen.empty() || seen == s.description) << seen;
    // The checks above also accept the unread form, so this one makes sure that the whole name is
    // what remains.
    EXPECT_EQ(device->DeviceName(), name);
}

namespace {
// A bridge driver that throws where it should return a code.
class CThrowingDriver : public CFakeBridgeDriver {
  public:
    // Throws while the job opens the device, so the exception has to cross whatever the job set up
    // before that, such as its busy count.
    int OpenBySerial(const std::string&, std::unique_ptr<CBridgeChannel>&) override {
        throw std::runtime_error("USB context lost");
    }
};

// A worker whose Run does not return: it throws either a std::logic_error, which has a type and a
// text to report, or a plain int, which has no text.
class CThrowingWorker : public CDeviceWorker {
  public:
    CThrowingWorker(std::string name, CDeviceEx& device, bool standard)
        : CDeviceWorker(std::move(name), device), standard_(standard) {}

  protected:
    int Run() override {
        if (standard_)
            throw std::logic_error("update list changed");
        // An int is not derived from std::exception, so a handler for that class lets it pass; the
        // text expected then is the worker's name and "Unknown exception!".
        throw 7;
    }

  private:
    bool standard_;
};
}  // namespace

TEST(DeviceThreads, AJobEndedByAnExceptionFailsWithItsText) {
    // Behind the program's prefix come the exception's type and its what() text. The same string
    // must turn up in the job's result, the log and the question.
    const char* text = "Quantar Manager: std::runtime_error: USB context lost";
    for (EJobKind kind :
         {EJobKind::kInit, EJobKind::kRestart, EJobKind::kErrorLog, EJobKind::kIdentify}) {
        SCoreFixture core;
        // Replaces the simulated driver before the device is made. No fixture is plugged in, as
        // the open throws anyway.
        core.context.driver = std::make_shared<CThrowingDriver>();
        auto device = core.MakeDevice(CurrentFixture());
        device->StartJob(kind, EReplyKind::kRefresh);
        ASSERT_TRUE(core.WaitForJobs(1)) << static_cast<int>(kind);
        EXPECT_EQ(core.events.jobsDone[0].result, err::kCommon) << static_cast<int>(kind);
        EXPECT_EQ(core.events.jobsDone[0].failure, text) << static_cast<int>(kind);
        EXPECT_TRUE(core.events.Logged(text)) << static_cast<int>(kind);
        ASSERT_EQ(core.events.questions.size(), 1u) << static_cast<int>(kind);
        EXPECT_EQ(core.events.questions[0].text, text) << static_cast<int>(kind);
        // The operation the exception left is not counted as running on.
        core.queue.WaitUntil([&] { return !device->IsBusy(); }, std::chrono::seconds(5));
        // The result of the wait above is not looked at: a device still busy after five seconds
        // would fail here instead.
        EXPECT_EQ(device->BusyCount(), 0) << static_cast<int>(kind);
        EXPECT_EQ(device->StatusText(), "") << static_cast<int>(kind);
    }
}

TEST(DeviceThreads, AWorkerEndedByAnExceptionFailsWithItsText) {
    // "update" picks the worker's name, the start call and the list of ends to watch; "standard"
    // picks what is thrown and so the form of the text.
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
        // Ownership moves to the device below, yet FailureText is read after the worker's end, so
        // this pointer relies on the device still holding an ended worker.
        CDeviceWorker* started = worker.get();
        if (c.update)
            device->StartUpdate(std::move(worker));
        else
            device->StartVersionCheck(std::move(worker));
        // Both lists hold pairs with the result second, so one reference serves either kind of
        // worker.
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
    // A job's result alone would not show a fixture left switched on or a request sent too late,
    // so each case brings its own check of what the fixture received and how it was left.
    const struct {
        const char* name;
        SSimScenario scenario;
        EJobKind jobKind;
        EReplyKind replyKind;
        std::function<void(const CSimFixture&)> check;
    } cases[] = {
        {"new identify", CurrentFixture(), EJobKind::kIdentify, EReplyKind::kIdentify,
         [](const CSimFixture& f) {
             EXPECT_EQ(f.IdentifyOnCount(), 1);
             EXPECT_FALSE(f.IdentifyOn()) << "switched off again";
         }},
        {"old identify", OldFixture(), EJobKind::kIdentify, EReplyKind::kIdentify,
         [](const CSimFixture& f) {
             EXPECT_EQ(f.IdentifyOnCount(), 1) << "no second round";
             EXPECT_FALSE(f.IdentifyOn());
             EXPECT_EQ(Requests(f, cmd::kOldIdentifyEnd), 1) << "ended as always";
         }},
        {"restart", CurrentFixture(), EJobKind::kRestart, EReplyKind::kRestart,
         [](const CSimFixture& f) {
             EXPECT_EQ(f.Restarts(), 1);
             EXPECT_EQ(Requests(f, cmd::kBootloader), 1) << "only the init's, no re-read";
         }},
        {"service log", CurrentFixture(), EJobKind::kServiceLog, EReplyKind::kServiceLog,
         [](const CSimFixture& f) { EXPECT_EQ(Requests(f, cmd::kServiceLog), 0); }},
        {"error log", CurrentFixture(), EJobKind::kErrorLog, EReplyKind::kErrorLog,
         [](const CSimFixture& f) { EXPECT_EQ(Requests(f, cmd::kErrorLog), 0); }},
        {"old error log", OldFixture(), EJobKind::kErrorLog, EReplyKind::kErrorLog,
         [](const CSimFixture& f) { EXPECT_EQ(Requests(f, cmd::kOldErrorLog), 0); }},
    };
    for (const auto& c : cases) {
        SCoreFixture core;
        auto fixture = core.simDriver->Plug(c.scenario);
        auto device = core.MakeDevice(c.scenario);
        // The first three timings get two minutes each, so whichever of them a job is waiting in,
        // it can meet the guard only through the cancel.
        device->SetTimings({kLongWaitMs, kLongWaitMs, kLongWaitMs, 20});
        // The init job runs to its end before the cancelling hook is set; otherwise the hook could
        // cancel this job, and the one under test would start on a device never read.
        device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
        ASSERT_TRUE(core.WaitForJobs(1)) << c.name;
        ASSERT_EQ(core.events.jobsDone[0].result, 0) << c.name;

        // Cancelling at a count of 1 could come before the operation has begun; at 2 it is under
        // way, which is the case to test.
        core.events.onRefresh = [&](CDeviceEx& d, int busy) {
            if (busy == 2)
                d.CancelThreads();
        };
        device->StartJob(c.jobKind, c.replyKind);
        ASSERT_TRUE(core.WaitForJobs(2, kGuard)) << c.name << " waited out its wait";
        // Taken off again so that a later refresh, for instance during WaitForThreads, does not
        // cancel once more.
        core.events.onRefresh = nullptr;
        // Index 0 is the init job's result, index 1 that of the cancelled job.
        EXPECT_EQ(core.events.jobsDone[1].result, deverr::kCancelled) << c.name;
        EXPECT_EQ(GetErrorText(deverr::kCancelled), "Operation cancelled");
        c.check(*fixture);
        if (c.jobKind == EJobKind::kServiceLog || c.jobKind == EJobKind::kErrorLog) {
            // The log jobs also write their failure into the diagnostics text, with number and
            // wording, so the user sees why the log is missing.
            EXPECT_NE(device->DiagnosticsText().find("failed! Error -62: Operation cancelled."),
                      std::string::npos)
                << c.name << ": " << device->DiagnosticsText();
        }
        device->WaitForThreads();
    }
}
