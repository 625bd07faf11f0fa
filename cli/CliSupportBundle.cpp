/*
 * Gathers what a support case needs into one archive: the doctor's checks, a reading of each
 * supported fixture, its telegram trace, the settings and log paths, and the history of those
 * bridges. RunSupportBundle fills one input record step by step, turns it into archive entries and
 * writes them. Each fixture is read in a session of its own over a wrapper driver that hides the
 * other bridges, so a trace belongs to one fixture. A fixture that cannot be read still gets its
 * entry, with the error in it. Once the input is gathered, a failed write of the archive is what
 * makes the command fail.
 */
#include "cli/CliSupportBundle.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <mutex>

#include "cli/CliDoctor.h"
#include "cli/CliHistoryCommands.h"
#include "cli/CliOutput.h"
#include "cli/TerminalText.h"
#include "comm/CommErrors.h"
#include "doctor/SupportBundle.h"
#include "history/HistoryBundle.h"
#include "options/ExitStatus.h"
#include "settings/KnownFolders.h"
#include "settings/UserSettings.h"

namespace {
// Limit for one fixture, not for the bundle: the fixtures are read one after another, each with
// its own wait.
constexpr auto kReadTimeout = std::chrono::seconds(60);

// One bridge of another driver, alone: a session over it finds and reads just that fixture.
class CSingleBridgeDriver : public CBridgeDriver {
  public:
    CSingleBridgeDriver(std::shared_ptr<CBridgeDriver> inner, std::string serial)
        : inner_(std::move(inner)), serial_(std::move(serial)) {}

    // Takes the inner driver's whole list and keeps the node with serial_, together with its place
    // in that list. With three bridges and ours the last, snapshot_ holds one node, indexes_ holds
    // 2 and count is 1. A bridge that is gone gives count 0 with kOk.
    int CreateDeviceInfoList(uint32_t& count) override {
        uint32_t all = 0;
        std::vector<SBridgeDeviceInfo> nodes;
        int rc = inner_->CreateDeviceInfoList(all);
        if (rc == bridge::kOk && all > 0)
            rc = inner_->GetDeviceInfoList(nodes);
        // Locked only after the inner calls have returned, so a slow bus scan does not block the
        // other methods.
        std::lock_guard lock(mutex_);
        snapshot_.clear();
        indexes_.clear();
        // A failed inner call ends the loop at once; both lists then stay empty instead of showing
        // an earlier scan.
        for (uint32_t i = 0; rc == bridge::kOk && i < nodes.size(); ++i) {
            if (nodes[i].serial != serial_)
                continue;
            snapshot_.push_back(nodes[i]);
            indexes_.push_back(i);
        }
        count = static_cast<uint32_t>(snapshot_.size());
        return rc;
    }
    // Answers from the last CreateDeviceInfoList without asking the inner driver, so it is empty
    // before the first one.
    int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) override {
        std::lock_guard lock(mutex_);
        nodes = snapshot_;
        return bridge::kOk;
    }
    // The caller's index counts in the filtered list and must be translated: index 0 here may be
    // index 2 of the inner driver. The lock covers the lookup alone, not the open.
    int OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) override {
        uint32_t inner = 0;
        {
            std::lock_guard lock(mutex_);
            if (index >= indexes_.size())
                return bridge::kDeviceNotFound;
            inner = indexes_[index];
        }
        return inner_->OpenByIndex(inner, channel);
    }
    int OpenBySerial(const std::string& serial, std::unique_ptr<CBridgeChannel>& channel) override {
        return serial == serial_ ? inner_->OpenBySerial(serial, channel) : bridge::kDeviceNotFound;
    }

  private:
    const std::shared_ptr<CBridgeDriver> inner_;
    const std::string serial_;
    // Guards snapshot_ and indexes_, which are replaced together.
    std::mutex mutex_;
    std::vector<SBridgeDeviceInfo> snapshot_;
    // Runs parallel to snapshot_: the same position gives that node's index in the inner driver's
    // list.
    std::vector<uint32_t> indexes_;
};

// A failed list call gives an empty result, as if no bridge were connected.
std::vector<SBridgeDeviceInfo> Fixtures(CBridgeDriver& driver, const SProgramSettings& settings) {
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes, fixtures;
    if (driver.CreateDeviceInfoList(count) != bridge::kOk ||
        (count > 0 && driver.GetDeviceInfoList(nodes) != bridge::kOk))
        return fixtures;
    for (const SBridgeDeviceInfo& node : nodes)
        if (settings.IsSupportedModel(node.description))
            fixtures.push_back(node);
    return fixtures;
}

// Reads one fixture as `info` does, tracing its telegrams into traceFile.
SSupportBundleFixture ReadFixture(const std::shared_ptr<CBridgeDriver>& driver,
                                  const SBridgeDeviceInfo& node, const SProgramSettings& settings,
                                  SCliOptions options, const std::string& traceFile,
                                  std::ostream& messages) {
    // options is this function's own copy, so trace file and device do not leak into the next
    // fixture's reading.
    options.traceFile = traceFile;
    options.device = node.serial;
    CCliSession session(std::make_shared<CSingleBridgeDriver>(driver, node.serial), settings,
                        options, messages);
    session.Start();
    QJsonObject info;
    std::string error;
    CDeviceEx* device = nullptr;
    if (!session.WaitForFixtures(kReadTimeout))
        error = "The fixture was not read in time.";
    else
        device = session.SelectDevice(error);
    if (device) {
        // A failed init does not end the reading: InfoJson still tells what the device holds, and
        // the error is added below.
        if (const int rc = session.InitResult(*device); rc != err::kSuccess)
            error = "Init failed: error " + std::to_string(rc) + ": " + GetErrorText(rc);
        info = InfoJson(*device);
    }
    // Written after InfoJson, which assigns info as a whole. When no device was found, these three
    // keys are all that the entry says.
    if (!error.empty()) {
        info["ftdiSerial"] = QString::fromStdString(node.serial);
        info["ftdiDescription"] = QString::fromStdString(node.description);
        info["readError"] = QString::fromStdString(error);
    }
    return {node.serial, QJsonDocument(info).toJson(QJsonDocument::Indented), traceFile};
}

// A relative name, so the archive lands in the current directory; the time is local time.
std::string DefaultOutput() {
    return "quantar-support-" +
           QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss").toStdString() + ".tar.gz";
}
}  // namespace

int RunSupportBundle(const SDoctorRoots& roots, const std::shared_ptr<CBridgeDriver>& driver,
                     const SProgramSettings& settings, const SCliOptions& options,
                     const SSupportBundleRequest& request, std::ostream& out,
                     std::ostream& messages) {
    SSupportBundleInput input;
    input.checks =
        RunDoctorChecks(roots, driver, request.driverNote, request.driverError, settings);
    // The folder and its traces are deleted with this object, so it must live until
    // WriteSupportBundle has returned.
    QTemporaryDir traces;
    // Without a driver the fixtures are left out, and the bundle is still made from the rest.
    if (driver && traces.isValid()) {
        int n = 0;
        for (const SBridgeDeviceInfo& node : Fixtures(*driver, settings)) {
            // The trace's own name is ours; the serial names it only inside the bundle.
            const std::string trace =
                traces.filePath(QString("connect-%1.trc").arg(++n)).toStdString();
            input.fixtures.push_back(ReadFixture(driver, node, settings, options, trace, messages));
        }
    }
    int error = 0;
    const std::string documents = KnownFolder(EKnownFolder::kDocuments, false, error);
    CUserSettingsFile userFile(UserSettingsFolder());
    const SUserSettings user = userFile.Load(documents);
    // LoadError tells about the Load before it. An error is only reported; the bundle goes on with
    // the settings Load returned.
    if (!userFile.LoadError().empty())
        messages << TerminalSafe(userFile.LoadError()) << std::endl;
    input.userSettingsFile = userFile.Path();
    input.programSettingsFile = request.programSettingsFile;
    input.updateLogFolder = user.updateLogPath;
    input.systemMessagesFolder = user.systemMessagesLogPath;
    {
        std::string why, note;
        std::vector<std::string> bridges;
        for (const SSupportBundleFixture& fixture : input.fixtures)
            bridges.push_back(fixture.serial);
        // Asks for the history of the bridges read above, so it has to come after the fixture
        // loop.
        input.historyJson = HistoryJsonOfBridges(
            QString::fromStdString(CliHistoryFile(options, user, why)), bridges, note);
        if (!note.empty())
            input.notes.push_back(note);
    }

    const std::string output = request.output.empty() ? DefaultOutput() : request.output;
    std::string why;
    const auto entries = SupportBundleEntries(input);
    if (!WriteSupportBundle(entries, output, why)) {
        messages << TerminalSafe(why) << std::endl;
        return cliexit::kFailure;
    }
    if (options.json) {
        PrintJson(QJsonObject{{"archive", QString::fromStdString(output)},
                              {"files", static_cast<int>(entries.size())},
                              {"fixtures", static_cast<int>(input.fixtures.size())},
                              {"doctorFailed", AnyDoctorFailure(input.checks)}},
                  out);
        // A failed doctor check is told in the output but leaves the status at success.
        return cliexit::kSuccess;
    }
    out << "Support bundle written to " << TerminalSafe(output) << " (" << entries.size()
        << " files, " << input.fixtures.size() << " fixture"
        << (input.fixtures.size() == 1 ? "" : "s")
        << (AnyDoctorFailure(input.checks) ? "; a doctor check failed, see doctor.json" : "")
        << ")." << std::endl;
    return cliexit::kSuccess;
}
