#include "CCliSession.h"

#include <unistd.h>

#include <QJsonArray>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <iostream>

#include "cli/CliHistoryLink.h"
#include "cli/CliOutput.h"
#include "cli/TerminalText.h"
#include "comm/CommErrors.h"
#include "device/DeviceJson.h"

namespace {
// An init that could not even open the port: the fixture told nothing of itself, so the line
// names it by its bridge, as a read that fails halfway does.
SReport BridgeInitFailureReport(const CDevice& device, int result) {
    const std::string& description = device.GetFTDIDescription();
    const std::string name =
        description.substr(0, description.find(' ')) + " (" + device.GetFTDISerial() + ")";
    SReport report;
    report.Add(ErrorLine(FormatText("Init of %s failed! Error %d: %s.", name.c_str(), result,
                                    GetErrorText(result).c_str())));
    report.box =
        SQuestion{report.lines.back().text, "Init Device", SQuestion::kOk, SQuestion::kWarning};
    return report;
}
}  // namespace

CCliSession::CCliSession(std::shared_ptr<CBridgeDriver> driver, SProgramSettings settings,
                         SCliOptions options, std::ostream& messages)
    : settings_(std::move(settings)),
      options_(std::move(options)),
      messages_(messages),
      fleet_(*this, std::move(driver), options_.traceFile) {
    fleet_.Context().factoryResetGuard = settings_.factoryResetGuard;
    fleet_.CreateMonitor(settings_.supportedModels, options_.monitorTimings);
    history_ = std::make_unique<CCliHistoryLink>(options_, fleet_);
}

CCliSession::~CCliSession() {
    fleet_.Shutdown();
    history_->Finish(messages_);
}

void CCliSession::Start() {
    fleet_.StartMonitor();
}

bool CCliSession::WaitForFixtures(std::chrono::milliseconds stallLimit, bool untilQuiet) {
    auto ready = [this, untilQuiet] {
        const int cycles = fleet_.Monitor()->Cycles();
        if (cycles < 1 || (untilQuiet && cycles < lastConnectCycle_ + 2))
            return false;
        return std::all_of(Devices().begin(), Devices().end(),
                           [this](const auto& device) { return InitResult(*device) != 1; });
    };
    auto progress = [this] {
        return Devices().size() + fleet_.RemovedDevices().size() + jobEnds_.size();
    };
    for (;;) {
        const std::size_t before = progress();
        if (!WaitUntil([&] { return ready() || progress() != before; }, stallLimit))
            return false;
        if (ready())
            return true;
    }
}

bool CCliSession::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return fleet_.Queue().WaitUntil(done, timeout);
}

// 1 while the init job still runs.
int CCliSession::InitResult(const CDeviceEx& device) const {
    for (const auto& end : jobEnds_)
        if (end.device == &device && end.replyKind == EReplyKind::kConnect)
            return end.result;
    return 1;
}

CDeviceEx* CCliSession::SelectDevice(std::string& error) {
    if (!options_.device.empty()) {
        if (CDeviceEx* device = fleet_.Find(options_.device)) {
            selected_ = device;
            return device;
        }
        error = "No fixture with FTDI serial '" + options_.device + "' found.";
        return nullptr;
    }
    if (Devices().empty()) {
        error = "No fixture found." + UnsupportedBridgesNote(*Context().driver, settings_);
        return nullptr;
    }
    if (Devices().size() > 1) {
        std::string serials;
        for (const auto& device : Devices())
            serials += (serials.empty() ? "" : ", ") + device->GetFTDISerial();
        error = "Several fixtures found (" + serials + "); choose one with --device SERIAL.";
        return nullptr;
    }
    selected_ = Devices().front().get();
    return Devices().front().get();
}

void CCliSession::EmitCommandResults(int exitStatus) {
    if (!options_.events || resultsEmitted_ || !selected_)
        return;
    const bool ok = exitStatus == 0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - created_).count();
    Emit("result",
         {{"name", QString::fromStdString(selected_->DeviceName())},
          {"result", exitStatus},
          {"status", ok ? "done" : "failed"},
          {"text", ok ? "done" : "failed"},
          {"onlyOptionalFailed", false},
          {"seconds", std::round(seconds * 10) / 10},
          {"components", QJsonArray()}},
         selected_->GetFTDISerial());
}

int CCliSession::RunJob(CDeviceEx& device, EJobKind jobKind, EReplyKind replyKind) {
    return RunJobs({&device}, jobKind, replyKind).front();
}

std::vector<int> CCliSession::RunJobs(const std::vector<CDeviceEx*>& devices, EJobKind jobKind,
                                      EReplyKind replyKind) {
    const std::size_t before = jobEnds_.size();
    for (CDeviceEx* device : devices)
        device->StartJob(jobKind, replyKind);
    auto end = [&](const CDeviceEx* device) -> const SJobEnd* {
        for (std::size_t i = before; i < jobEnds_.size(); ++i)
            if (jobEnds_[i].device == device && jobEnds_[i].replyKind == replyKind)
                return &jobEnds_[i];
        return nullptr;
    };
    auto allEnded = [&] {
        return std::all_of(devices.begin(), devices.end(), [&](auto* d) { return end(d); });
    };
    while (!WaitUntil(allEnded, std::chrono::seconds(60))) {
    }
    std::vector<int> results;
    for (CDeviceEx* device : devices)
        results.push_back(end(device)->result);
    return results;
}

void CCliSession::Print(const SLogLine& line) {
    std::string text = line.text;
    if (options_.systemMessages)
        text = QTime::currentTime().toString("HH:mm:ss").toStdString() + " " + text;
    if (printHook_)
        printHook_(true);
    // Lines carry fixture and file texts: none of them may steer the terminal.
    messages_ << TerminalSafeLines(text) << std::endl;
    if (printHook_)
        printHook_(false);
    lastPrinted_ = line.text;
}

void CCliSession::Message(const std::string& text, uint32_t colour, const std::string& serial) {
    const SLogLine line{text, colour, logstyle::kNone};
    EmitLog(line, false, serial);
    Print(line);
}

void CCliSession::FixtureLine(const std::string& serial, const std::string& text, bool prefixed,
                              bool print) {
    const SLogLine line{text, logcolour::kDefault, logstyle::kNone};
    EmitLog(line, false, serial);
    if (print)
        Print({prefixed ? "[" + serial + "] " + text : text, line.colour, line.style});
}

void CCliSession::Emit(const char* event, QJsonObject fields, const std::string& serial) {
    if (options_.events)
        options_.events->Emit(event, std::move(fields), serial);
}

void CCliSession::EmitLog(const SLogLine& line, bool system, const std::string& serial) {
    Emit("log",
         {{"text", QString::fromStdString(line.text)},
          {"colour", EventColour(line.colour)},
          {"bold", (line.style & logstyle::kBold) != 0},
          {"system", system}},
         serial);
}

void CCliSession::Report(const SReport& report, const std::string& serial) {
    ShowReport(report, false, serial);
}

void CCliSession::ShowReport(const SReport& report, bool systemMessages,
                             const std::string& serial) {
    bool boxShown = false;  // a box that repeats a line printed here says nothing new
    for (const auto& line : report.lines) {
        const bool printed =
            !systemMessages || options_.systemMessages || line.colour == logcolour::kRed;
        if (systemMessages) {
            SystemMessage(line, serial);
        } else {
            EmitLog(line, false, serial);
            Print(line);
        }
        boxShown = boxShown || (printed && report.box && line.text == report.box->text);
    }
    if (report.box && (!boxShown || report.box->buttons != SQuestion::kOk))
        Ask(*report.box);
}

void CCliSession::Log(const SLogLine& line) {
    SystemMessage(line, {});
}

void CCliSession::SystemMessage(const SLogLine& line, const std::string& serial) {
    EmitLog(line, true, serial);
    // Errors always; the rest when the user asked for the system messages.
    if (options_.systemMessages || line.colour == logcolour::kRed)
        Print(line);
}

EAnswer CCliSession::Ask(const SQuestion& question) {
    if (question.buttons == SQuestion::kOk) {
        if (question.text != lastPrinted_)
            Message(question.text);
        return EAnswer::kOk;
    }
    const EAnswer answer = Answer(question);
    Emit("question",
         {{"text", QString::fromStdString(question.text)}, {"answer", EventAnswer(answer)}});
    return answer;
}

EAnswer CCliSession::Answer(const SQuestion& question) {
    if (options_.yes)
        return EAnswer::kYes;
    if (!isatty(STDIN_FILENO)) {
        Message(question.text);
        Message("No answer possible here; give --yes to answer Yes.");
        return question.buttons == SQuestion::kYesNoCancel ? EAnswer::kCancel : EAnswer::kNo;
    }
    messages_ << TerminalSafeLines(question.text) << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? EAnswer::kYes : EAnswer::kNo;
}

void CCliSession::DeviceConnected(const SKnownFixture& entry) {
    Emit("found", {{"description", QString::fromStdString(entry.description)}}, entry.serial);
    lastConnectCycle_ = fleet_.Monitor()->Cycles();
}

void CCliSession::DeviceDisconnected(const SKnownFixture& entry) {
    const CDeviceEx* device = fleet_.Find(entry.serial);
    if (!device)
        return;
    Emit("lost", {{"description", QString::fromStdString(entry.description)}}, entry.serial);
    SystemMessage({FormatText("Disconnected: %s.", device->DeviceName().c_str())}, entry.serial);
}

void CCliSession::ForgetRemoved() {
    fleet_.ForgetRemoved([this](CDeviceEx& device) {
        std::erase_if(jobEnds_, [&](const SJobEnd& end) { return end.device == &device; });
        if (selected_ == &device)
            selected_ = nullptr;
    });
}

void CCliSession::SetUpdateHandlers(DeviceHandler versionsChecked, DeviceHandler updateProgress,
                                    DeviceHandler updateFinished) {
    versionsChecked_ = std::move(versionsChecked);
    updateProgress_ = std::move(updateProgress);
    updateFinished_ = std::move(updateFinished);
}

void CCliSession::VersionsChecked(CDeviceEx& device, int result) {
    if (versionsChecked_)
        versionsChecked_(device, result);
}
void CCliSession::RefreshView(CDeviceEx&, int) {}
void CCliSession::UpdateProgress(CDeviceEx& device) {
    if (updateProgress_)
        updateProgress_(device, 0);
}
void CCliSession::UpdateFinished(CDeviceEx& device, int result) {
    if (updateFinished_)
        updateFinished_(device, result);
}

void CCliSession::JobDone(const SJobDone& job) {
    jobEnds_.push_back({job.device, job.replyKind, job.result});
    const CDeviceEx& device = *job.device;
    const std::string serial = device.GetFTDISerial();
    switch (job.replyKind) {
        case EReplyKind::kConnect: {
            // After a failed init nothing the fixture reported is worth a line, as in the
            // window; the line names the bridge when the fixture told nothing of itself.
            SReport report;
            if (job.result == err::kSuccess) {
                report = CapabilityReport(device);
                report.Add({FormatText("Connected: %s.", device.DeviceName().c_str())});
            } else if (device.TypeText().empty() &&
                       device.SerialNumber(ESerial::kFixture).empty()) {
                report = BridgeInitFailureReport(device, job.result);
            } else {
                report = InitFailureReport(device, job.result);
            }
            // System messages: the user did not ask for this read.
            ShowReport(report, true, serial);
            if (job.result == err::kSuccess)
                Emit("ready", {{"identity", InfoJson(device)}}, serial);
            break;
        }
        case EReplyKind::kRestart:
            Report(RestartReport(device, job.result), serial);
            break;
        case EReplyKind::kRefresh:
            Report(RefreshReport(device, job.result), serial);
            break;
        case EReplyKind::kServiceLog:
            Report(LogReadReport(device, ELogType::kService, job.result), serial);
            break;
        case EReplyKind::kErrorLog:
            Report(LogReadReport(device, ELogType::kError, job.result), serial);
            break;
        default:
            break;
    }
}
