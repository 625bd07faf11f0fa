#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <iostream>

#include "options/CommandLine.h"
#include "sim/CReplayFixture.h"
#include "sim/SimScenarioSource.h"
#include "simtool/CPtyFixtureServer.h"

namespace {
constexpr int kExitProtocolErrors = 3;

// SIGINT, SIGTERM and SIGHUP arrive as a readable descriptor, so the loop can poll for them.
int StopSignals() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSet, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &stopSet, SFD_CLOEXEC);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the built-in scenarios are Qt resources
    CLI::App cli{"Quantar fixture simulator: one simulated fixture on a pseudo-terminal."};
    bool pty = false;
    std::string scenarioName = "current";
    SPtyServerOptions options;
    cli.add_flag("--pty", pty, "Serve the fixture on a pseudo-terminal; prints its path first")
        ->required();
    cli.add_option("--scenario", scenarioName,
                   "Built-in scenario (current, old, bootloader) or a JSON scenario file")
        ->capture_default_str();
    cli.add_option("--link", options.linkPath,
                   "Keep a symbolic link at this path pointing at the current pseudo-terminal");
    cli.add_option("--replug-ms", options.replugMs,
                   "After an unplug fault, plug the fixture in again after this many ms on a "
                   "new pseudo-terminal (its path is printed as a new line)");
    cli.add_option("--images", options.imageDir,
                   "On exit, write each programmed image to this folder as <pgmid>.bin")
        ->check(CLI::ExistingDirectory);
    cli.add_flag("--exit-on-stdin-eof", options.exitOnStdinEof, "Stop when standard input closes");
    std::string replayFile;
    auto* replay = cli.add_option("--replay", replayFile,
                                  "Serve a telegram trace written by quantar --trace instead of a "
                                  "scenario: each request is answered as recorded, in order");
    replay->excludes(cli.get_option("--scenario"))->excludes(cli.get_option("--images"));
    cli.footer(
        "Exit status 3: the fixture counted protocol errors (each is a line on standard "
        "error), requests a real fixture would not take; with --replay, requests the trace "
        "did not hold next.");
    if (const int status = ParseCommandLine(cli, argc, argv); status >= 0)
        return status;

    std::string error;
    std::shared_ptr<CSimFixture> fixture;
    std::shared_ptr<CReplayFixture> replayed;
    if (!replayFile.empty()) {
        replayed = CReplayFixture::Load(replayFile, {}, error);
        if (!replayed) {
            std::cerr << error << "\n";
            return cliexit::kFailure;
        }
    } else {
        SSimScenario scenario;
        const ESimScenarioSource loaded =
            LoadSimScenarioSource(QString::fromStdString(scenarioName), scenario, error);
        if (loaded != ESimScenarioSource::kLoaded) {
            std::cerr << "Scenario '" << scenarioName << "': " << error << "\n";
            return loaded == ESimScenarioSource::kUnknownName ? cliexit::kUsage : cliexit::kFailure;
        }
        fixture = std::make_shared<CSimFixture>(std::move(scenario));
        // It serves for as long as it runs, and nobody reads its requests back.
        fixture->KeepTelegrams(256);
    }
    const int stopFd = StopSignals();
    if (stopFd < 0) {
        std::cerr << "signalfd failed\n";
        return cliexit::kFailure;
    }
    CPtyFixtureServer server(replayed ? std::shared_ptr<CSimWireEnd>(replayed) : fixture, options,
                             std::cout);
    int code = server.Run(stopFd, error);
    if (!error.empty())
        std::cerr << error << "\n";
    close(stopFd);
    // Each was written to standard error when it was counted; the exit code tells a script.
    const std::size_t count = fixture ? fixture->ProtocolErrorCount() : replayed->Mismatches();
    if (count != 0) {
        std::cerr << "quantar-sim: " << count
                  << (fixture ? " protocol error(s) counted\n" : " request(s) not in the trace\n");
        if (code == 0)
            code = kExitProtocolErrors;
    }
    return code;
}
