/*
 * Builds history events from what the fleet reports about its fixtures and hands them to the
 * recorder. A callback picks the event kind, fills the JSON data from the device or the finished
 * work, and gets the common fields from Event, often by way of Seen or Action. The one state kept
 * between calls is notLost_: a retired or released fixture is noted there, so that the loss
 * reported for it afterwards leaves no event. Repeated sightings are weeded out later, by the
 * recorder.
 */
#include "history/CHistoryObserver.h"

#include <QJsonArray>

#include "comm/ErrorSpace.h"
#include "comm/SerialItem.h"
#include "device/CDeviceEx.h"
#include "device/DeviceJson.h"
#include "history/HistoryFacts.h"
#include "history/HistoryFields.h"
#include "update/UpdateList.h"
#include "wire/ProgramIds.h"

namespace {
using namespace history;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// VersionText works on an update list entry, so a throwaway one is made that carries just the id
// and the installed version.
QString ComponentVersion(uint16_t pgmId, const std::array<uint16_t, 4>& version) {
    SUpdateListEntry entry;
    entry.pgmId = pgmId;
    entry.installedVersion = version;
    return Q(VersionText(entry, EVersionSide::kInstalled));
}

// The components the last version check found installed.
QJsonArray InstalledComponents(const CDeviceEx& device) {
    QJsonArray components;
    for (const SUpdateListEntry& entry : device.UpdateList()) {
        if (entry.installedState != SUpdateListEntry::EInstalledState::kInstalled)
            continue;
        QJsonArray parts;
        for (uint16_t part : entry.installedVersion)
            parts.append(part);
        components.append(QJsonObject{
            {field::kPgmId, entry.pgmId},
            {"name", Q(entry.description)},
            {"version", ComponentVersion(entry.pgmId, entry.installedVersion)},
            {"versionParts", parts},
            {"date", Q(entry.installedDate)},
            {"time", Q(entry.installedTime)},
        });
    }
    return components;
}

// Falls back to the id when the device's list has no such entry: 0x1a gives "PgmId 0x001a".
QString ComponentName(const CDeviceEx& device, uint16_t pgmId) {
    for (const SUpdateListEntry& entry : device.UpdateList())
        if (entry.pgmId == pgmId)
            return Q(entry.description);
    return QStringLiteral("PgmId 0x%1").arg(pgmId, 4, 16, QChar('0'));
}

// Holds just the fields this kind of write concerns. FixtureOperationDone also compares two of
// these objects, so a field added here takes part in the read-back check.
QJsonObject Values(const SSettingValues& values, SOperationDone::EKind kind) {
    if (kind == SOperationDone::kFanWrite)
        return {{"fanMode", values.fanMode}};
    return {{"dmxAddress", values.dmxAddress},
            {"dmxMode", values.dmxMode},
            {"signalLossMode", values.signalLossMode}};
}

QJsonObject Result(int result) {
    return {{field::kResult, result}, {field::kText, Q(GetErrorText(result))}};
}
}  // namespace

CHistoryObserver::CHistoryObserver(CHistoryRecorder& recorder, SHistoryOrigin origin)
    : recorder_(recorder), origin_(std::move(origin)) {}

// The fixture serial is trimmed, so that padding cannot make one fixture look like two when the
// recorder compares serials.
SHistoryEvent CHistoryObserver::Event(const CDeviceEx& device, const char* kind) const {
    return MakeHistoryEvent(origin_, QString::fromLatin1(kind), Q(device.GetFTDISerial()),
                            Q(device.SerialNumber(ESerial::kFixture)).trimmed());
}

void CHistoryObserver::Seen(CDeviceEx& device, bool withComponents) {
    SHistoryEvent event = Event(device, kind::kSeen);
    event.data = InfoJson(device);
    if (withComponents)
        event.data.insert(field::kComponents, InstalledComponents(device));
    recorder_.Record(std::move(event));
}

void CHistoryObserver::Action(const CDeviceEx& device, const char* action, int result) {
    SHistoryEvent event = Event(device, kind::kAction);
    event.data = Result(result);
    event.data.insert(field::kAction, QString::fromLatin1(action));
    recorder_.Record(std::move(event));
}

// Notes the device so that a following FixtureLost stays silent, and records the removal as an
// action instead.
void CHistoryObserver::FixtureRetired(CDeviceEx& device) {
    notLost_.insert(&device);
    Action(device, "remove", 0);
}

void CHistoryObserver::FixtureReleased(CDeviceEx& device) {
    notLost_.insert(&device);  // still plugged in: the program ends, the fixture stays
}

void CHistoryObserver::FixtureLost(CDeviceEx& device) {
    // erase tells whether a note was there and removes it in the same step. A note left behind
    // would silence a later device object that happened to get the same address.
    if (notLost_.erase(&device) > 0)
        return;
    SHistoryEvent event = Event(device, kind::kLost);
    event.data = QJsonObject{{field::kUpdateRunning, device.UpdateRunning()}};
    recorder_.Record(std::move(event));
}

// A connect, refresh or log read that failed leaves no event, while restart and identify are
// recorded with their result whether they worked or not. A restart that worked adds a sighting
// after its action.
void CHistoryObserver::FixtureJobDone(const SJobDone& job) {
    CDeviceEx& device = *job.device;
    switch (job.replyKind) {
        case EReplyKind::kConnect:
        case EReplyKind::kRefresh:
            if (job.result == 0)
                Seen(device, false);
            break;
        case EReplyKind::kRestart:
            Action(device, "restart", job.result);
            if (job.result == 0)
                Seen(device, false);
            break;
        case EReplyKind::kIdentify:
            Action(device, "identify", job.result);
            break;
        case EReplyKind::kServiceLog:
        case EReplyKind::kErrorLog: {
            if (job.result != 0)
                break;
            SHistoryEvent event = Event(device, kind::kLogRead);
            event.logText = Q(device.LastLogText());
            event.data = LogReadData(job.replyKind == EReplyKind::kServiceLog ? "service" : "error",
                                     event.logText);
            recorder_.Record(std::move(event));
            break;
        }
    }
}

void CHistoryObserver::FixtureVersionsChecked(CDeviceEx& device, int result) {
    if (result == 0)
        Seen(device, true);
}

// Records one event for the whole update, then one for each component outcome, tied to it by
// updateUuid. They are all filled from one progress snapshot, so that they agree with each other.
void CHistoryObserver::FixtureUpdateFinished(CDeviceEx& device, int result) {
    const CDeviceEx::SUpdateProgress progress = device.ProgressSnapshot();
    SHistoryEvent update = Event(device, kind::kUpdate);
    update.data = Result(result);
    update.data.insert(field::kCancelled, progress.cancelled);
    update.data.insert(field::kLeftWithoutMainProgram, progress.leftWithoutMainProgram);
    update.data.insert(field::kDurationMs, progress.durationMs);
    // A count here, while a sighting stores the component list itself under the same key.
    update.data.insert(field::kComponents, static_cast<int>(progress.outcomes.size()));
    // Passed as a copy, not moved: the loop below still needs update.uuid.
    recorder_.Record(update);
    for (const auto& outcome : progress.outcomes) {
        using SOutcome = CDeviceEx::SUpdateProgress::SComponentOutcome;
        // kCancelled is treated as a marker, not as an error to look up. Such a component is
        // stored with result 0 and cancelled true, so a reader must check cancelled before taking
        // 0 for success.
        const bool cancelled = outcome.result == SOutcome::kCancelled;
        SHistoryEvent component = Event(device, kind::kUpdateComponent);
        component.data = Result(cancelled ? 0 : outcome.result);
        component.data.insert(field::kCancelled, cancelled);
        component.data.insert(field::kComponent, ComponentName(device, outcome.pgmId));
        component.data.insert(field::kPgmId, outcome.pgmId);
        component.data.insert(field::kFile, Q(outcome.fileName));
        component.data.insert(
            field::kFileSha256,
            QString::fromLatin1(QByteArray::fromStdString(outcome.fileSha256).toHex()));
        component.data.insert(field::kVersionBefore,
                              ComponentVersion(outcome.pgmId, outcome.versionBefore));
        // A component that is not installed after the update gets a JSON null here, not a missing
        // key.
        component.data.insert(
            field::kVersionAfter,
            outcome.installedState == SUpdateListEntry::EInstalledState::kInstalled
                ? QJsonValue(ComponentVersion(outcome.pgmId, outcome.installedVersion))
                : QJsonValue());
        component.data.insert(field::kBlocksSent, outcome.blocksSent);
        component.data.insert(field::kDurationMs, outcome.durationMs);
        component.data.insert("updateUuid", update.uuid);
        if (outcome.pgmId == pgm::kMainProgram && progress.leftWithoutMainProgram)
            component.data.insert(field::kLeftWithoutMainProgram, true);
        recorder_.Record(std::move(component));
    }
}

// Factory reset and reconnect become plain actions. Whatever gets past them is taken for a DMX or
// fan write, so a new kind needs its own branch first: it would otherwise be labelled fan but
// carry the DMX values.
void CHistoryObserver::FixtureOperationDone(CDeviceEx& device, const SOperationDone& done) {
    if (done.kind == SOperationDone::kFactoryReset) {
        Action(device, "factoryReset", done.result);
        return;
    }
    if (done.kind == SOperationDone::kReconnect) {
        Action(device, "reconnect", done.result);
        return;
    }
    SHistoryEvent event = Event(device, kind::kSettings);
    event.data = Result(done.result);
    event.data.insert(field::kSetting, done.kind == SOperationDone::kDmxWrite
                                           ? QStringLiteral("dmx")
                                           : QStringLiteral("fan"));
    event.data.insert(field::kBefore, Values(done.before, done.kind));
    event.data.insert(field::kAfter, Values(done.written, done.kind));
    // Without a read-back both keys stay out, which tells "not checked" from "did not match". A
    // match needs a successful read and equal values in the written fields alone: a fan write of
    // mode 2 read back as 2 matches, whatever the DMX address says.
    if (done.readBackTried) {
        event.data.insert("readBackResult", done.readBackResult);
        event.data.insert(field::kReadBackMatched,
                          done.readBackResult == 0 &&
                              Values(done.readBack, done.kind) == Values(done.written, done.kind));
    }
    recorder_.Record(std::move(event));
}
