// The history as the fleet feeds it: a front end's fleet over simulated fixtures, the real
// observer and recorder, and then what the history file holds.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTemporaryDir>

#include "bridge/CSimBridgeDriver.h"
#include "device/CDeviceFleet.h"
#include "history/CHistoryDatabase.h"
#include "history/CHistoryObserver.h"
#include "history/HistoryErrors.h"
#include "history/HistoryFields.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CRecordingEvents.h"
#include "tests/support/SimProtocolCheck.h"

namespace {
constexpr SMonitorTimings kQuick{20, 20, 80};
constexpr SDeviceTimings kQuickDevice{50, 20, 50, 20};

SSimScenario Fixture(const char* serial) {
    SSimScenario s = CurrentFixture();
    s.ftdiSerial = serial;
    return s;
}

// Gives each fixture quick timings, as a front end sets them up.
class CQuickTimings : public IFleetObserver {
  public:
    // Set as soon as the fleet adds the device, so a test does not have to wait for the usual
    // delays.
    void FixtureAdded(CDeviceEx& device) override { device.SetTimings(kQuickDevice); }
};

// Ties a fleet over a simulated driver to a real observer and recorder: fixture events go from the
// fleet to the observer, from there to the recorder and so into the file. Members are built in the
// order declared and destroyed in reverse, so the fleet goes first, then the observers it calls,
// then the recorder, and the mutex and lines its callback uses go after that.
struct SRecordingFleet {
    explicit SRecordingFleet(const QString& path)
        : recorder(path, [this](const QString& line) {
              const std::lock_guard lock(mutex);
              told << line;
          }) {
        // Both observers are in place before the monitor starts, so the first fixture found is not
        // missed.
        fleet.AddObserver(timings);
        fleet.AddObserver(observer);
        fleet.CreateMonitor({"Quantar QL-Wash"}, kQuick);
        fleet.StartMonitor();
    }
    // Gives up after 20 seconds, so a hanging fixture fails the test instead of blocking it.
    bool WaitFor(const std::function<bool()>& done) {
        return fleet.Queue().WaitUntil(done, std::chrono::seconds(20));
    }
    // Plugs a fixture in and returns once the fleet has finished a job for it. The reference
    // belongs to the fleet.
    CDeviceEx& Ready(const char* serial) {
        // Counted before the plug: counted afterwards, a job that ended quickly would be included
        // already and the wait would run out.
        const std::size_t before = events.jobsDone.size();
        sim->Plug(Fixture(serial));
        EXPECT_TRUE(WaitFor([&] { return events.jobsDone.size() > before; })) << serial;
        return *fleet.Find(serial);
    }
    int RunJob(CDeviceEx& device, EJobKind job, EReplyKind reply) {
        // Same order as in Ready: count, start, then wait for one more finished job, whose result
        // is the last in the list.
        const std::size_t before = events.jobsDone.size();
        device.StartJob(job, reply);
        EXPECT_TRUE(WaitFor([&] { return events.jobsDone.size() > before; }));
        return events.jobsDone.back().result;
    }
    std::vector<SHistoryEvent> Events(const QString& path) {
        // Events may still be queued in the recorder; without the flush the file could lack the
        // latest ones.
        recorder.Flush();
        CHistoryDatabase db;
        std::vector<SHistoryEvent> events;
        EXPECT_EQ(db.OpenForReading(path), history::kOk);
        EXPECT_EQ(db.Events({}, events), history::kOk);
        std::reverse(events.begin(), events.end());  // oldest first
        return events;
    }

    CSimProtocolCheck protocolCheck;
    std::mutex mutex;
    QStringList told;
    CHistoryRecorder recorder;
    CHistoryObserver observer{recorder, {"bench-t", "tech", "9.9.9", "test"}};
    CQuickTimings timings;
    std::shared_ptr<CSimBridgeDriver> sim = std::make_shared<CSimBridgeDriver>();
    CRecordingEvents events;
    CDeviceFleet fleet{events, sim, ""};
};

QStringList Kinds(const std::vector<SHistoryEvent>& events) {
    QStringList kinds;
    for (const auto& event : events)
        kinds << event.kind;
    return kinds;
}

class HistoryRecordingTest : public ::testing::Test {
  protected:
    QString Path() const { return folder_.filePath("history.sqlite"); }
    QTemporaryDir folder_;
};

TEST_F(HistoryRecordingTest, AFixtureSeenThenUnpluggedIsInTheHistoryOnceWithItsIdentity) {
    SRecordingFleet f(Path());
    // Kept as a string of its own, for use after the fixture is unplugged.
    const std::string fixtureSerial = f.Ready("QA").SerialNumber(ESerial::kFixture);
    f.sim->Unplug("QA");
    // The fleet must have noticed the loss before the same serial is plugged in again, or the two
    // plugs could run into one.
    ASSERT_TRUE(f.WaitFor([&] { return !f.events.disconnected.empty(); }));
    f.Ready("QA");  // the same fixture again, the same day: nothing new to tell

    const auto events = f.Events(Path());
    // Three things happened but two are recorded: the second sighting carries the same data within
    // a day, so it is left out.
    ASSERT_EQ(Kinds(events), QStringList({"seen", "lost"}));
    const SHistoryEvent& seen = events[0];
    EXPECT_EQ(seen.ftdiSerial, "QA");
    // Checked first, since two empty serials would make the next comparison pass.
    ASSERT_FALSE(fixtureSerial.empty());
    EXPECT_EQ(seen.fixtureSerial.toStdString(), fixtureSerial);
    EXPECT_EQ(seen.origin.bench, "bench-t");
    EXPECT_EQ(seen.origin.frontEnd, "test");
    EXPECT_EQ(seen.data["type"].toString(), "QL-Wash");
    EXPECT_EQ(seen.data["serials"].toArray().size(), 6);
    EXPECT_FALSE(seen.data["firmwareVersion"].toString().isEmpty());
    EXPECT_TRUE(seen.data["capabilities"].toObject()["dmxCommands"].toBool());
    EXPECT_FALSE(events[1].data[history::field::kUpdateRunning].toBool());
    // The recorder tells a line when it has trouble with the file; none is expected here.
    EXPECT_TRUE(f.told.isEmpty()) << f.told.join("\n").toStdString();
}

TEST_F(HistoryRecordingTest, SettingsLogsAndActionsAreRecordedAsTheyEnded) {
    SRecordingFleet f(Path());
    CDeviceEx& device = f.Ready("QA");
    const int addressBefore = device.DMXAddress();
    // Chooses an address that differs from the present one, 43 if it is 42 and 42 otherwise, so
    // that before and after cannot be equal by chance.
    device.SetDMXAddress(addressBefore == 42 ? 43 : 42);
    ASSERT_EQ(device.WriteDMXSettings(), 0);
    ASSERT_EQ(f.RunJob(device, EJobKind::kServiceLog, EReplyKind::kServiceLog), 0);
    ASSERT_EQ(f.RunJob(device, EJobKind::kIdentify, EReplyKind::kIdentify), 0);
    // Empties the guard the reset needs. The refusal comes back as a code other than 0 and still
    // becomes an event.
    f.fleet.Context().factoryResetGuard = {};
    EXPECT_NE(device.SetFactoryDefaults(), 0) << "no guard words: refused";
    f.fleet.Retire(device);

    const auto events = f.Events(Path());
    // One event for each step above, in order: the sighting, the DMX write, the service log,
    // identify, the refused reset and the removal by Retire.
    ASSERT_EQ(Kinds(events),
              QStringList({"seen", "settings", "log-read", "action", "action", "action"}));
    const QJsonObject settings = events[1].data;
    EXPECT_EQ(settings["setting"].toString(), "dmx");
    EXPECT_EQ(settings["before"]["dmxAddress"].toInt(), addressBefore);
    EXPECT_EQ(settings["after"]["dmxAddress"].toInt(), addressBefore == 42 ? 43 : 42);
    // The write was read back from the fixture and compared, not just sent.
    EXPECT_TRUE(settings["readBackMatched"].toBool());
    EXPECT_EQ(settings["result"].toInt(), 0);

    const SHistoryEvent& log = events[2];
    EXPECT_EQ(log.data["log"].toString(), "service");
    EXPECT_EQ(log.logText.toStdString(), device.LastLogText());

    // The hash covers the UTF-8 bytes of the stored text, so a reader can check the log against
    // its own event.
    EXPECT_EQ(log.data["sha256"].toString(),
              QCryptographicHash::hash(log.logText.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(log.data["lampHours"].toInt(), 12) << log.logText.toStdString();

    EXPECT_EQ(events[3].data["action"].toString(), "identify");
    EXPECT_EQ(events[3].data["result"].toInt(), 0);
    EXPECT_EQ(events[4].data["action"].toString(), "factoryReset");
    EXPECT_NE(events[4].data["result"].toInt(), 0) << "a refusal is recorded as one";
    // The event carries the reason in words beside the code.
    EXPECT_FALSE(events[4].data["text"].toString().isEmpty());
    EXPECT_EQ(events[5].data["action"].toString(), "remove");
}
}  // namespace
