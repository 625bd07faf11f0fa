// `quantar update --all` as the command line runs it (its options, its session, its update
// command, in-process), for 1, 8, 32 and 64 simulated fixtures of the built-in "current" kind
// over the paced line, as ratios to one fixture: the update phase (first progress to the last
// result printed) and the whole command (start to end). Fixtures plugged in together settle
// together, so the whole command should take about as long for any count. Prints only; it
// never fails.
#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "bench/UpdateBenchSupport.h"
#include "cli/CCliSession.h"
#include "cli/CliUpdate.h"
#include "options/BridgeOptions.h"
#include "settings/ProgramSettings.h"

namespace {
using Clock = std::chrono::steady_clock;

// Keeps what is written and when it last was.
class CTimedBuffer : public std::stringbuf {
  public:
    Clock::time_point last{};

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        last = Clock::now();
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override {
        last = Clock::now();
        return std::stringbuf::overflow(c);
    }
};

// The command line's session, noting its first update progress.
class CTimedSession : public CCliSession {
  public:
    using CCliSession::CCliSession;
    Clock::time_point firstProgress{};

    void UpdateProgress(CDeviceEx& device) override {
        if (firstProgress == Clock::time_point{})
            firstProgress = Clock::now();
        CCliSession::UpdateProgress(device);
    }
};

struct SRunTimes {
    double updatePhase = 0;
    double whole = 0;
    int exitCode = -1;
};

// historyFile empty: nothing recorded.
SRunTimes UpdateAll(int fixtures, const QTemporaryDir& dir, const QString& historyFile = {}) {
    const Clock::time_point start = Clock::now();
    std::vector<std::string> args = {"quantar"};
    for (int i = 0; i < fixtures; ++i)
        args.insert(args.end(), {"--simulate", "current"});
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    CLI::App cli;
    SBridgeOptions bridges;
    AddBridgeOptions(cli, bridges);
    cli.parse(static_cast<int>(argv.size()), argv.data());
    std::string note, error;
    auto driver = MakeBridgeDriver(bridges, note, error);
    auto sim = std::dynamic_pointer_cast<CSimBridgeDriver>(driver);
    if (!sim) {
        std::fprintf(stderr, "no simulated fixtures: %s\n", error.c_str());
        return {};
    }
    // Bytes take their wire time; the port sets the bridge's timer to 1 ms, as on hardware.
    sim->SetLineTiming({true, 16, false, simusb::ELatency::kChipTimer});

    SRunTimes times;
    // The results are the command's last lines, on its output or among its messages.
    CTimedBuffer out, messages;
    std::ostream outStream(&out), messageStream(&messages);
    {
        SCliOptions options;
        options.yes = true;
        options.historyFile = historyFile.toStdString();
        options.noHistory = historyFile.isEmpty();
        CTimedSession session(driver, ReadProgramSettings(FindProgramSettingsFile()), options,
                              messageStream);
        SUpdateRequest request;
        request.all = true;
        request.folder = dir.path().toStdString() + "/";
        request.logFolder = dir.filePath("logs/").toStdString();
        times.exitCode = RunUpdate(session, request, outStream);
        const Clock::time_point lastResult = std::max(out.last, messages.last);
        times.updatePhase =
            std::chrono::duration<double>(lastResult - session.firstProgress).count();
    }
    times.whole = std::chrono::duration<double>(Clock::now() - start).count();
    return times;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (FindProgramSettingsFile().empty()) {
        std::fprintf(stderr, "no program settings file beside the bench\n");
        return 0;
    }
    QTemporaryDir dir;
    WriteUpdateFolder(dir);
    // The command's own lines on the terminal would be what is measured here.
    std::streambuf* terminal = std::cerr.rdbuf();
    std::ostringstream quiet;
    std::cerr.rdbuf(quiet.rdbuf());
    const int counts[] = {1, 8, 32, 64};
    std::vector<SRunTimes> runs;
    for (const int count : counts)
        runs.push_back(UpdateAll(count, dir));
    // The cost of the service history: the same 8 again, once without and once recording.
    const SRunTimes without = UpdateAll(8, dir);
    const SRunTimes recorded = UpdateAll(8, dir, dir.filePath("history.sqlite"));
    std::cerr.rdbuf(terminal);

    std::printf(
        "quantar --yes update --all, simulated \"current\" fixtures, a %zu-byte main "
        "program, paced line, 1 ms latency timer as the chip runs it\n",
        kImageBytes);
    std::printf("%-9s %15s %16s %6s %14s %15s\n", "fixtures", "update phase s", "whole command s",
                "exit", "phase over 1", "whole over 1");
    for (std::size_t i = 0; i < runs.size(); ++i)
        std::printf("%-9d %15.3f %16.3f %6d %14.3f %15.3f\n", counts[i], runs[i].updatePhase,
                    runs[i].whole, runs[i].exitCode, runs[i].updatePhase / runs[0].updatePhase,
                    runs[i].whole / runs[0].whole);
    std::printf("aim: whole command 8 over 1 <= 1.05, 64 over 1 <= 1.10\n");
    std::printf(
        "8 fixtures with the service history recorded over without: whole command "
        "%.3f / %.3f s = %.3f (exit %d / %d; aim <= 1.02)\n",
        recorded.whole, without.whole, recorded.whole / without.whole, recorded.exitCode,
        without.exitCode);
    return 0;
}
