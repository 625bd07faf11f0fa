#include <iostream>

#include "app/CApplication.h"
#include "app/CSingleInstance.h"
#include "app/TfrmMain.h"
#include "bridge/CSimBridgeDriver.h"
#include "main/ScreenshotRun.h"
#include "main/TerminationSignals.h"
#include "main/WindowStart.h"
#include "options/ExitStatus.h"
#include "settings/ProgramSettings.h"

namespace {
// Simulated fixtures are found at once; a real bridge keeps the monitor's own waits.
constexpr SMonitorTimings kQuickMonitor{200, 200, 4000};

// The bridge settings the user saved on the settings page.
SUserSettings SavedSettings() {
    const std::string folder = UserSettingsFolder();
    if (folder.empty())
        return {};
    return CUserSettingsFile(folder).Load({});
}
}  // namespace

int main(int argc, char** argv) {
    // --help, --version and a wrong option need no display, which the application object
    // does: they are told before it is made.
    {
        SWindowStart first;
        if (const int exitCode = ParseWindowCommandLine(argc, argv, first, true); exitCode >= 0)
            return exitCode;
    }
    CApplication app(argc, argv);
    SWindowStart start;
    if (const int exitCode = ParseWindowCommandLine(argc, argv, start); exitCode >= 0)
        return exitCode;
    const bool screenshots = !start.screenshots.empty();

    // Screenshots run beside a window the user may have open.
    CSingleInstance instance;
    if (!screenshots && !instance.Acquire())
        return 0;

    SWindowOptions options;
    std::string error;
    int status = cliexit::kFailure;
    // A screenshot run reads nothing of the user's.
    options.driver = MakeWindowBridgeDriver(start, screenshots ? SUserSettings{} : SavedSettings(),
                                            options.driverNote, error, &status);
    if (!options.driver) {
        std::cerr << error << std::endl;
        return status;
    }
    options.programSettingsFile = FindProgramSettingsFile();
    options.traceFile = start.traceFile;
    options.historyFile = start.historyFile;
    options.noHistory = start.noHistory;
    options.historyServer = start.historyServer;
    if (std::dynamic_pointer_cast<CSimBridgeDriver>(options.driver))
        options.monitorTimings = kQuickMonitor;

    CScreenshotRun shots;
    if (screenshots && !shots.Prepare(QString::fromStdString(start.screenshots), options, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    if (!start.palette.empty() && !UseScreenshotPalette(start.palette)) {
        std::cerr << "The Fusion style is missing." << std::endl;
        return 1;
    }
    TfrmMain window(options);
    QObject::connect(&instance, &CSingleInstance::ActivateRequested, &window, &TfrmMain::Activate);
    if (screenshots)
        return shots.Render(window);
    // A desktop's log-out, kill or Ctrl+C closes the window as its close button does.
    CTerminationSignals terminations;
    if (std::string signalError; !terminations.Install(signalError))
        std::cerr << signalError << std::endl;
    QObject::connect(&terminations, &CTerminationSignals::Received, &window,
                     &TfrmMain::CloseBySignal);
    window.show();
    return app.exec();
}
