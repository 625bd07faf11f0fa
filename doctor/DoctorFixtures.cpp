/*
 * Tries the fixtures themselves: CheckFixtures lists the bridges through the driver, keeps those
 * with a supported model and has Exchange ask each which program it runs. CTimedPort measures
 * below the protocol, and Exchange compares that time with what the same bytes need on the wire,
 * so a slow link shows even when the answer is right. The open mutex, where one is given, covers
 * the listing and each opening, but not the question itself.
 */
#include "doctor/DoctorFixtures.h"

#include <chrono>
#include <cstdio>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "comm/CommErrors.h"
#include "wire/Telegram.h"

namespace {
using Clock = std::chrono::steady_clock;

// Slower than the wire by more than this: the bridge or the bus holds the answers back.
constexpr double kSlackMs = 10.0;

// The bridge's port, timing its exchanges without the pause that follows each.
class CTimedPort : public CKVCommInterfaceFTDI {
  public:
    using CKVCommInterfaceFTDI::CKVCommInterfaceFTDI;

    // Keeps the figures of the latest exchange only, each call overwriting the last. After a
    // failure just the request is counted, as there is no valid answer to measure.
    int Transaction(STelegram& request, STelegram& answer) override {
        const auto start = Clock::now();
        const int rc = CKVCommInterfaceFTDI::Transaction(request, answer);
        elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        bytes = request.Size() + (rc == err::kSuccess ? answer.Size() : 0);
        return rc;
    }

    double elapsedMs = 0;
    std::size_t bytes = 0;
};

std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

SDoctorCheck Exchange(const std::shared_ptr<CBridgeDriver>& driver, const SBridgeDeviceInfo& node,
                      std::recursive_mutex* openMutex) {
    SDoctorCheck check{"exchange:" + node.serial, EDoctorStatus::kOk, {}, {}};
    const std::string fixture = node.description + " (" + node.serial + ")";
    auto port = std::make_unique<CTimedPort>(driver);
    // Taken before the port moves into the protocol: the move hands over ownership but leaves the
    // object where it is. The reference must not be used once protocol is gone.
    CTimedPort& timed = *port;
    timed.SetTimeout(CKVCommInterface::kDefaultTimeoutMs);
    timed.SetPause(0);
    timed.SetPortName(node.serial);
    CKVCommKV1000 protocol(std::move(port));
    int rc;
    {
        // A lock without a mutex owns nothing, so a null openMutex simply means no locking. The
        // block ends the lock right after Open, and others can open ports while this fixture
        // answers.
        std::unique_lock<std::recursive_mutex> lock;
        if (openMutex)
            lock = std::unique_lock(*openMutex);
        rc = protocol.Open();
    }
    if (rc != err::kSuccess) {
        check.status = EDoctorStatus::kFailure;
        check.detail = fixture + " could not be opened: error " + std::to_string(rc) + ": " +
                       GetErrorText(rc) + ".";
        check.fix = "See the access and holders checks; close other programs that use it.";
        return check;
    }
    uint16_t pgmId = 0;
    rc = protocol.ReadRunningPgmId(telegram::kNodeController, pgmId);
    // Closes before rc is looked at, so a fixture that did not answer gives up its port too.
    protocol.Interface().Close();
    if (rc != err::kSuccess) {
        check.status = EDoctorStatus::kFailure;
        check.detail = fixture + " did not answer which program runs: error " + std::to_string(rc) +
                       ": " + GetErrorText(rc) + ".";
        check.fix = "Check the fixture's power and cable, then run: quantar --device " +
                    node.serial + " --messages info";
        return check;
    }
    const double wire = WireMilliseconds(timed.bytes);
    char program[16];
    std::snprintf(program, sizeof program, "0x%04x", pgmId);
    check.detail = fixture + " answered which program runs (" + program + ") in " +
                   Ms(timed.elapsedMs) + "; its " + std::to_string(timed.bytes) + " bytes take " +
                   Ms(wire) + " on the wire.";
    // The slack is added to the wire time: with 2 ms on the wire, 12 ms still passes and 12.5 ms
    // warns. A slow answer is no failure, as the fixture did reply.
    if (timed.elapsedMs > wire + kSlackMs) {
        check.status = EDoctorStatus::kWarning;
        check.fix =
            "Lower the bridge's latency timer to 1 ms (see the latency checks); plug the "
            "fixture in without a hub.";
    }
    return check;
}
}  // namespace

// Counts ten bits for each byte; at 115200 baud, 24 bytes would take 24 * 10 * 1000 / 115200 =
// 2.08 ms.
double WireMilliseconds(std::size_t bytes) {
    return static_cast<double>(bytes) * 10.0 * 1000.0 / CKVCommInterfaceFTDI::kDefaultBaudRate;
}

// Bears the same name, "fixtures", as the list result of CheckFixtures.
SDoctorCheck CheckNoDriver(const std::string& error) {
    return {"fixtures", EDoctorStatus::kFailure, "No bridge driver: " + error,
            "See the access checks, or try --driver tty."};
}

std::vector<SDoctorCheck> CheckFixtures(const std::shared_ptr<CBridgeDriver>& driver,
                                        const SProgramSettings& settings,
                                        const std::string& driverNote,
                                        std::recursive_mutex* openMutex) {
    std::vector<SDoctorCheck> checks;
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    {
        std::unique_lock<std::recursive_mutex> lock;
        if (openMutex)
            lock = std::unique_lock(*openMutex);
        // The list is fetched only for a count above zero, so having no bridges is not an error
        // here but ends as "no fixture found" below. A failed call returns at once, and the lock
        // frees itself.
        if (driver->CreateDeviceInfoList(count) != bridge::kOk ||
            (count > 0 && driver->GetDeviceInfoList(nodes) != bridge::kOk)) {
            checks.push_back({"fixtures", EDoctorStatus::kFailure,
                              driverNote + ": FTDI: Get DeviceInfoList failed",
                              "Run: quantar --messages list"});
            return checks;
        }
    }
    std::vector<SBridgeDeviceInfo> fixtures;
    std::string others;
    for (const SBridgeDeviceInfo& node : nodes) {
        if (settings.IsSupportedModel(node.description))
            fixtures.push_back(node);
        else
            others += (others.empty() ? "" : ", ") + node.description + " (" + node.serial + ")";
    }
    const std::string besides = others.empty() ? "" : "; not a supported model: " + others;
    // Bridges of other models are still named, which helps when a model is merely not listed. With
    // no supported models at all, plugging in a fixture would not help, so the fix points to the
    // settings file.
    if (fixtures.empty()) {
        checks.push_back({"fixtures", EDoctorStatus::kWarning,
                          driverNote + ": no fixture found" + besides + ".",
                          settings.supportedModels.empty()
                              ? "No fixture model is supported: the program settings file "
                                "ZORuviziv.ini is missing or lists none."
                              : "Plug in the fixture and switch it on; see the checks above."});
        return checks;
    }
    std::string found;
    for (const SBridgeDeviceInfo& node : fixtures)
        found += (found.empty() ? "" : ", ") + node.description + " (" + node.serial + ")";
    checks.push_back({"fixtures",
                      EDoctorStatus::kOk,
                      driverNote + ": " + std::to_string(fixtures.size()) + " fixture" +
                          (fixtures.size() == 1 ? "" : "s") + ": " + found + besides + ".",
                      {}});
    // The lock for the listing has ended by now, and each Exchange takes its own. The fixtures are
    // asked one after another, and one that fails does not keep the rest from being asked.
    for (const SBridgeDeviceInfo& node : fixtures)
        checks.push_back(Exchange(driver, node, openMutex));
    return checks;
}
