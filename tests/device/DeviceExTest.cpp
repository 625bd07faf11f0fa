/*
 * Checks the jobs a device runs on its own thread: how their end is reported, how the busy count
 * moves, and what deletion does while one is running. Tests start a job and then wait on the event
 * queue until the recorded number of finished jobs is reached; that number is a running total, so
 * a second job is awaited with 2. Compile-time checks at the top keep the enum arguments from
 * being swapped or replaced by plain integers.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "comm/CommErrors.h"
#include "device/ThreadGuard.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CFakeBridge.h"
#include "tests/support/CoreFixture.h"

// A job kind, a reply kind, a log type or a serial item can stand only where it belongs.
template <class Job, class Reply>
concept StartsJob = requires(CDeviceEx& d, Job job, Reply reply) {
    // This is only checked for whether it compiles; no job is started.
    d.StartJob(job, reply);
};
// The refusals below mean something only while this one holds. If StartJob were renamed, each of
// them would pass for the wrong reason.
static_assert(StartsJob<EJobKind, EReplyKind>);
static_assert(!StartsJob<EReplyKind, EJobKind>, "job and reply swapped");
static_assert(!StartsJob<int, int>);
template <class Type>
concept ReadsLog = requires(CDevice& d, std::string& text, Type type) {
    d.ReadLog(text, type);
};
static_assert(ReadsLog<ELogType> && !ReadsLog<int> && !ReadsLog<EJobKind>);
template <class Item>
concept NamesSerial = requires(CDevice& d, CKVComm& comm, std::string& text, Item item) {
    // Both calls have to compile for the concept to hold, so the check with int passes as soon as
    // one of them refuses it.
    d.SerialNumber(item);
    comm.ReadSerialNumber(item, text);
};
static_assert(NamesSerial<ESerial> && !NamesSerial<int>);
// An unscoped enum would convert to int silently and fail here.
static_assert(!std::is_convertible_v<CDeviceEx::SUpdateListEntry::EInstalledState, int>);

TEST(DeviceJobs, InitJobReportsItsEndAndTheBusyCount) {
    SCoreFixture core;
    const SSimScenario s = CurrentFixture();
    core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
    ASSERT_TRUE(core.WaitForJobs(1));
    EXPECT_EQ(core.events.jobsDone[0].device, device.get());
    EXPECT_EQ(core.events.jobsDone[0].replyKind, EReplyKind::kConnect);
    EXPECT_EQ(core.events.jobsDone[0].result, 0);
    // The job's end can be reported before the busy count is back at zero. Without this wait the
    // last refreshes could be absent from the list compared below.
    core.queue.WaitUntil([&] { return device->BusyCount() == 0; }, std::chrono::seconds(5));
    EXPECT_EQ(device->DeviceName(), "QL-Wash (F-1001)");

    // The job raises the count, the read inside it again, and so do the fan and DMX reads
    // within the read; all come down.
    std::vector<int> counts;
    for (const auto& [d, count] : core.events.refreshes)
        counts.push_back(count);
    // Traced: the job gives 1, the read 2, the first inner read goes to 3 and back to 2, the
    // second does the same, then the read ends at 1 and the job at 0.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 2, 3, 2, 1, 0}));
}

TEST(DeviceJobs, InitOfAFixtureThatCannotBeOpenedGivesUpAfterTenAttempts) {
    SCoreFixture core;
    auto fake = std::make_shared<CFakeBridgeDriver>();
    fake->state->failing = {"Open"};
    // The driver has to be replaced before the device is made, so that the device opens its port
    // through the fake one.
    core.context.driver = fake;
    auto device = core.MakeDevice(CurrentFixture());
    device->StartJob(EJobKind::kInit, EReplyKind::kRefresh);
    ASSERT_TRUE(core.WaitForJobs(1));
    EXPECT_EQ(core.events.jobsDone[0].result, err::kPortOpenFailed);
    EXPECT_EQ(core.events.jobsDone[0].replyKind, EReplyKind::kRefresh);
    // The job reports its end once, after the tenth failed open, and not once for each attempt.
    EXPECT_EQ(fake->state->openAttempts, 10);
    // Every report of the failure names the fixture by its bridge.
    EXPECT_EQ(device->SerialNumber(ESerial::kFixture), device->GetFTDISerial());
    EXPECT_EQ(device->TypeText(), device->GetFTDIDescription());
    EXPECT_NE(device->DeviceName(), " ()");
}

TEST(DeviceJobs, LogJobsAppendToTheDiagnosticsText) {
    SCoreFixture core;
    const SSimScenario s = CurrentFixture();
    core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
    ASSERT_TRUE(core.WaitForJobs(1));
    device->StartJob(EJobKind::kServiceLog, EReplyKind::kServiceLog);
    // Each log job is awaited before the next starts, so the order of the collected text is fixed.
    ASSERT_TRUE(core.WaitForJobs(2));
    device->StartJob(EJobKind::kServiceLog, EReplyKind::kServiceLog);
    ASSERT_TRUE(core.WaitForJobs(3));
    EXPECT_EQ(device->DiagnosticsText(),
              "boot ok\r\nlamp hours 12\r\nboot ok\r\nlamp hours 12\r\n");
    device->ClearDiagnosticsText();
    EXPECT_EQ(device->DiagnosticsText(), "");
}

TEST(DeviceJobs, DeletingADeviceWaitsForItsJob) {
    SCoreFixture core;
    const SSimScenario s = CurrentFixture();
    auto fixture = core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    SDeviceTimings slow = SCoreFixture::kQuickTimings;
    // The identify has to last long enough for the test to see the light on and delete the device
    // while the job is still running.
    slow.newIdentifyMs = 300;
    device->SetTimings(slow);
    device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
    ASSERT_TRUE(core.WaitForJobs(1));
    device->StartJob(EJobKind::kIdentify, EReplyKind::kIdentify);
    core.PollUntil([&] { return fixture->IdentifyOn(); });
    // If the light had never been on, finding it off after the deletion would prove nothing.
    ASSERT_TRUE(fixture->IdentifyOn());
    device.reset();
    EXPECT_FALSE(fixture->IdentifyOn()) << "the job ran to its end before the device went";
    // The init and the identify are both recorded, so the end of the running job was still
    // reported although its device was being deleted.
    EXPECT_EQ(core.events.jobsDone.size(), 2u);
}

TEST(DeviceJobs, ErrorTextsAndExceptionTexts) {
    SCoreFixture core;
    EXPECT_EQ(GetErrorText(-61),
              "Ownership of the mutex is granted and its state is set to nonsignaled");
    EXPECT_EQ(GetErrorText(-60), "Wait for mutex failed or timeout");
    // A code without an entry gets a general text, so callers can print the result for whatever
    // code they have.
    EXPECT_EQ(GetErrorText(-999), "No error description available");

    EXPECT_EQ(ExceptionText(std::runtime_error("boom")),
              "Quantar Manager: std::runtime_error: boom");
    // An int carries no message and is not a std::exception, so the text can only name the thread.
    // The exception must not leave RunGuarded, as one that escapes a thread ends the program.
    RunGuarded(core.context, "ThreadDevice", [] { throw 42; });
    ASSERT_EQ(core.events.questions.size(), 1u);
    EXPECT_EQ(core.events.questions[0].text, "ThreadDevice: Unknown exception!");
}
