#include <CLI/CLI.hpp>
#include <QDir>
#include <QTimer>
#include <iostream>

#include "app/CApplication.h"
#include "app/CMessageBox.h"
#include "app/CSingleInstance.h"
#include "app/TfrmMain.h"
#include "cli/CliBridges.h"
#include "support/ProgramSettings.h"

namespace {
// Simulated fixtures are found at once; a real bridge keeps the monitor's own waits.
constexpr SMonitorTimings kQuickMonitor{200, 200, 4000};

int RenderScreenshots(TfrmMain& window, const QString& folder) {
    window.resize(1100, 720);
    window.show();
    if (!window.WaitForFixtures(30000))
        std::cerr << "Not every simulated fixture was read in time." << std::endl;
    QString error;
    if (!window.RenderScreenshots(folder, error)) {
        std::cerr << error.toStdString() << std::endl;
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    CApplication app(argc, argv);
    CLI::App cli{
        "quantar-manager: the window that finds Quantar fixtures on USB, shows and "
        "sets them."};
    SBridgeOptions bridges;
    AddBridgeOptions(cli, bridges);
    std::string traceFile, screenshots;
    cli.add_option("--trace", traceFile, "Append every telegram to this file");
    cli.add_option("--screenshots", screenshots,
                   "Render every page of every fixture and the fixed pages as PNG files into "
                   "this folder, then end (with --simulate: the simulated fixtures)");
    CLI11_PARSE(cli, argc, argv);

    // Screenshots run beside a window the user may have open.
    CSingleInstance instance;
    if (screenshots.empty() && !instance.Acquire())
        return 0;

    SWindowOptions options;
    std::string error;
    options.driver = MakeBridgeDriver(bridges, options.driverNote, error);
    if (!options.driver) {
        std::cerr << error << std::endl;
        return 2;
    }
    options.programSettingsFile = FindProgramSettingsFile();
    options.traceFile = traceFile;
    if (bridges.simulate)
        options.monitorTimings = kQuickMonitor;
    if (!screenshots.empty()) {
        // Nothing of the user's: own settings, no system-messages file, no box.
        CMessageBox::SetAnswerByDefault(true);
        const QString scratch = QDir::temp().filePath("quantar-manager-screenshots");
        options.userSettingsFolder = scratch.toStdString();
        options.documentsFolder = scratch.toStdString();
    }

    TfrmMain window(options);
    QObject::connect(&instance, &CSingleInstance::ActivateRequested, &window, &TfrmMain::Activate);
    if (!screenshots.empty())
        return RenderScreenshots(window, QString::fromStdString(screenshots));
    window.show();
    return app.exec();
}
