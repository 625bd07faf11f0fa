/*
 * Polls the bridge list on its own thread and keeps known_, the fixtures reported as connected, in
 * step with it. Each look reads the list under deviceOpenMutex, adds and reports new fixtures,
 * drops those unseen for too long, then waits one cycle. knownMutex_ guards known_ and givenUp_,
 * which the main thread also changes through RemoveFixture and InitEnded, so it is released before
 * an event is sent. Stop must keep the main-thread queue running, because the loop may be waiting
 * for a handler there.
 */
#include "CThreadDeviceMonitor.h"

#include <pthread.h>
#include <strings.h>

#include <algorithm>
#include <chrono>

#include "comm/CommErrors.h"
#include "device/ThreadGuard.h"

namespace {
constexpr const char* kThreadName = "ThreadDeviceMonitor";

// Failures that say something else than a fixture is at the port: silence or what no
// fixture sends. A port that cannot be opened, or is lost in the middle, says nothing of it.
bool NothingLikeAFixtureAnswered(int result) {
    switch (result) {
        case err::kPortTimeout:
        case err::kPortChecksum:
        case err::kInvalidMessage:
        case err::kTooLessData:
        case err::kNotPlausible:
        case err::kInvalidProtocolVersion:
            return true;
        default:
            return false;
    }
}
}  // namespace

CThreadDeviceMonitor::CThreadDeviceMonitor(SCoreContext& context,
                                           std::vector<std::string> supportedModels,
                                           SMonitorTimings timings)
    : context_(context), supportedModels_(std::move(supportedModels)), timings_(timings) {}

CThreadDeviceMonitor::~CThreadDeviceMonitor() {
    // An explicit Stop before this leaves nothing to join, so the second call returns at once.
    Stop();
}

void CThreadDeviceMonitor::Start() {
    // The thread must not be started while an earlier one is still joinable: assigning to a
    // joinable std::thread ends the program.
    thread_ = std::thread([this] { Run(); });
}

void CThreadDeviceMonitor::Stop() {
    if (!thread_.joinable())
        return;
    SetTerminate();
    // A plain join could block for good: the monitor may be inside Send, waiting for a handler
    // that only this thread can run. The queue is therefore served until Run sets ended_, and only
    // then is the thread joined.
    while (!context_.queue->WaitUntil([this] { return ended_.load(); },
                                      std::chrono::milliseconds(1000))) {
    }
    thread_.join();
}

bool CThreadDeviceMonitor::Wait(int ms) {
    std::unique_lock lock(waitMutex_);
    // The predicate is checked before waiting too, so a Wait that begins after SetTerminate
    // returns true without delay, and a spurious wake-up does not shorten the wait.
    return wake_.wait_for(lock, std::chrono::milliseconds(ms),
                          [this] { return terminate_.load(); });
}

void CThreadDeviceMonitor::Log(const std::string& text, uint32_t colour) {
    context_.Log({text, colour, logstyle::kNone});
}

bool CThreadDeviceMonitor::Supported(const std::string& description) const {
    // The whole description has to match a model, with letter case ignored; a mere prefix is not
    // enough.
    return std::any_of(supportedModels_.begin(), supportedModels_.end(), [&](const auto& model) {
        return strcasecmp(model.c_str(), description.c_str()) == 0;
    });
}

void CThreadDeviceMonitor::Run() {
    // Linux takes at most 15 characters plus the terminating null and refuses a longer name, so
    // the thread shows up as "ThreadDeviceMon".
    pthread_setname_np(pthread_self(), std::string(kThreadName).substr(0, 15).c_str());
    if (!RunGuarded(context_, kThreadName, [this] { result_ = Loop(); }).empty())
        result_ = -1;  // ended by an exception
    // Set after result_, so whoever sees the thread ended also finds its final result; the Notify
    // then wakes a Stop that waits on the queue.
    ended_ = true;
    context_.queue->Notify();
}

int CThreadDeviceMonitor::Loop() {
    Log("DeviceMonitor: Started. Wait for connections.");
    std::vector<SBridgeDeviceInfo> nodes;
    while (!terminate_) {
        // Deferred so that lock() can throw inside the try block while the lock itself lives on
        // after it. The early returns and breaks below release the mutex through its destructor.
        std::unique_lock<std::recursive_mutex> lock(context_.deviceOpenMutex, std::defer_lock);
        try {
            lock.lock();
        } catch (const std::system_error&) {
            Log("DeviceMonitor: Wait for granted access to connected devices failed! Exit "
                "DeviceMonitor...",
                logcolour::kRed);
            break;
        }
        uint32_t count = 0;
        if (context_.driver->CreateDeviceInfoList(count) != bridge::kOk)
            return err::kFtdiCreateListFailed;
        if (terminate_)
            break;
        nodes.clear();
        // With a count of 0 the list is not asked for and nodes stays empty, so the known fixtures
        // go on ageing.
        if (count != 0 && context_.driver->GetDeviceInfoList(nodes) != bridge::kOk)
            return err::kFtdiGetListFailed;
        lock.unlock();  // never held while the front end is told anything

        CheckNewFixtures(nodes);
        if (terminate_)
            break;
        CheckRemovedFixtures(nodes);
        // A bridge that is still enumerating is listed without its texts; while one comes
        // up, the list may miss others, so such a look ages nobody. A bridge that stays
        // nameless (no rights to read it) is not new the next time and does not hold ages.
        const bool whole = NamelessCount(nodes) <= namelessBefore_;
        namelessBefore_ = NamelessCount(nodes);
        // Counted after both checks, so the fixtures of the first look have been reported by the
        // time Cycles() shows 1.
        ++cycles_;
        context_.queue->Notify();
        if (Wait(timings_.cycleMs))
            break;
        // Ages grow after the wait and go back to 0 when a fixture is listed. With a cycle of 1000
        // and a limit of 4000, the first look that misses it finds age 1000, the fourth 4000,
        // which is not above the limit, and the fifth 5000, which removes it.
        if (whole) {
            std::lock_guard known(knownMutex_);
            for (auto& entry : known_)
                entry.ageMs += static_cast<uint32_t>(timings_.cycleMs);
        }
    }
    Log("DeviceMonitor: Stopped.");
    return 0;
}

std::size_t CThreadDeviceMonitor::NamelessCount(const std::vector<SBridgeDeviceInfo>& nodes) {
    return static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), [](const auto& n) {
        return n.serial.empty() && n.description.empty();
    }));
}

// Fixtures that appear in one look settle together: each is logged as found, one wait
// gives every one of them its full settle time, then each is reported.
void CThreadDeviceMonitor::CheckNewFixtures(const std::vector<SBridgeDeviceInfo>& nodes) {
    NoteGivenUpListed(nodes);
    std::vector<SKnownFixture> found;
    for (const auto& node : nodes) {
        if (terminate_)
            return;
        if (!Supported(node.description))
            continue;
        // Cut to the length the records keep, since found and givenUp_ hold serials in this form.
        const std::string serial = node.serial.substr(0, SKnownFixture::kSerialSize - 1);
        {
            std::lock_guard lock(knownMutex_);
            auto known = std::find_if(known_.begin(), known_.end(), [&](const auto& entry) {
                return entry.serial == node.serial;
            });
            if (known != known_.end()) {
                known->ageMs = 0;
                continue;
            }
        }
        if (std::any_of(found.begin(), found.end(),
                        [&](const auto& entry) { return entry.serial == serial; }))
            continue;  // the same bridge listed twice in one look
        if (LeftAlone(node, serial))
            continue;
        Log("DeviceMonitor: " + node.description + " found. FTDI serial '" + node.serial + "'.");
        found.push_back({serial, node.description.substr(0, SKnownFixture::kDescriptionSize - 1), 0,
                         node.port, node.plug});
    }
    // When terminated during the settle time, the fixtures found are neither entered in known_ nor
    // reported.
    if (found.empty() || Wait(timings_.connectWaitMs))
        return;
    for (const SKnownFixture& entry : found) {
        if (terminate_)
            return;
        {
            // Entered before the event goes out, so that a handler calling RemoveFixture or
            // InitEnded finds the fixture. The lock ends with this block: those calls take
            // knownMutex_ on the main thread while this thread waits in Send.
            std::lock_guard lock(knownMutex_);
            known_.push_back(entry);
        }
        context_.Send([&entry](CCoreEvents& events) { events.DeviceConnected(entry); });
    }
}

void CThreadDeviceMonitor::CheckRemovedFixtures(const std::vector<SBridgeDeviceInfo>& nodes) {
    std::vector<SKnownFixture> gone;
    {
        std::lock_guard lock(knownMutex_);
        for (auto it = known_.begin(); it != known_.end();) {
            bool seen = false;
            for (const auto& node : nodes) {
                // An opened bridge does not count as seen here. If it is listed with a supported
                // description and its serial, CheckNewFixtures has already set the age to 0 in
                // this look, and that keeps it.
                if (node.flags & bridge::kFlagOpened)
                    continue;
                // The first half compares no serial: one such node holds back every removal in
                // this look, without setting the ages back.
                if ((!Supported(node.description) && node.handle != 0) ||
                    node.serial == it->serial) {
                    seen = true;
                    break;
                }
            }
            if (!seen && it->ageMs > timings_.removeAgeMs) {
                gone.push_back(*it);
                it = known_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Reported from copies after the lock is released, as the handlers may need knownMutex_.
    for (const auto& entry : gone) {
        Log("DeviceMonitor: " + entry.description + " probably removed. FTDI serial '" +
            entry.serial + "'.");
        context_.Send([&entry](CCoreEvents& events) { events.DeviceDisconnected(entry); });
    }
}

void CThreadDeviceMonitor::NoteGivenUpListed(const std::vector<SBridgeDeviceInfo>& nodes) {
    std::lock_guard lock(knownMutex_);
    for (SGivenUp& given : givenUp_) {
        // Port and plug together identify one plugging-in, so another plug at the same port counts
        // as not listed.
        const bool listed = std::any_of(nodes.begin(), nodes.end(), [&](const auto& node) {
            return node.port == given.port && node.plug == given.plug;
        });
        if (!listed)
            given.listed = false;  // gone: told once when it is back
    }
}

// Reached only for serials not in known_. A given-up port that vanished long enough to be dropped
// and returns with the same plug is logged once, then skipped silently until a look misses it
// again.
bool CThreadDeviceMonitor::LeftAlone(const SBridgeDeviceInfo& node, const std::string& serial) {
    {
        std::lock_guard lock(knownMutex_);
        auto given = std::find_if(givenUp_.begin(), givenUp_.end(), [&](const auto& g) {
            return g.serial == serial && g.port == node.port;
        });
        if (given == givenUp_.end())
            return false;
        if (given->plug != node.plug) {
            givenUp_.erase(given);  // plugged in anew
            return false;
        }
        if (given->listed)
            return true;
        given->listed = true;
    }
    Log("DeviceMonitor: " + node.port + " is back, but nothing like a fixture answered " +
        "there before: left alone until it is plugged in anew. FTDI serial '" + node.serial + "'.");
    return true;
}

void CThreadDeviceMonitor::InitEnded(const std::string& serial, int result) {
    std::lock_guard lock(knownMutex_);
    // Any earlier verdict goes first, so a result of 0 or a port that could not be opened clears
    // it, and a repeated silence does not leave two entries.
    std::erase_if(givenUp_, [&](const SGivenUp& given) { return given.serial == serial; });
    if (!NothingLikeAFixtureAnswered(result))
        return;
    auto known = std::find_if(known_.begin(), known_.end(),
                              [&](const auto& entry) { return entry.serial == serial; });
    // Without a plug text a new plugging-in could not be told from the old one, so such a port is
    // never given up.
    if (known != known_.end() && !known->plug.empty())
        givenUp_.push_back({known->serial, known->port, known->plug});
}

int CThreadDeviceMonitor::RemoveFixture(const std::string& serial) {
    SKnownFixture entry;
    {
        std::lock_guard lock(knownMutex_);
        // Clearing the given-up entry as well lets a fixture that is still plugged in count as new
        // at the next look.
        std::erase_if(givenUp_, [&](const SGivenUp& given) { return given.serial == serial; });
        auto known = std::find_if(known_.begin(), known_.end(),
                                  [&](const auto& e) { return e.serial == serial; });
        if (known == known_.end())
            return 0;
        // Copied before the erase, because the log line and the event need it after the lock is
        // gone.
        entry = *known;
        known_.erase(known);
    }
    Log("DeviceMonitor: " + entry.description + " removed. FTDI serial '" + entry.serial + "'.");
    if (!terminate_)
        context_.Send([&entry](CCoreEvents& events) { events.DeviceDisconnected(entry); });
    return 1;
}
