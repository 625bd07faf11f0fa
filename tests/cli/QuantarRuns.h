#pragma once

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "tests/cli/QuantarProcess.h"

// Runs of the command line that the update and history tests share. QUANTAR_SCENARIOS names
// the built-in scenarios' folder.

// The current fixture, changed by edit, as a scenario file in dir.
template <typename Edit>
inline QString CurrentScenarioWith(QTemporaryDir& dir, Edit edit) {
    QFile current(QUANTAR_SCENARIOS "/current.json");
    EXPECT_TRUE(current.open(QIODevice::ReadOnly));
    QJsonObject scenario = QJsonDocument::fromJson(current.readAll()).object();
    edit(scenario);
    QFile file(dir.filePath("scenario.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(scenario).toJson());
    return file.fileName();
}

// A run that gets Ctrl-C (SIGINT), or another signal, once ready(what stderr holds so far)
// is true.
inline SRun InterruptedQuantar(const QStringList& arguments,
                               const std::function<bool(const QString&)>& ready,
                               int signal = SIGINT) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    process.start(QUANTAR_CLI, arguments);
    SRun run;
    bool sent = false;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        process.waitForReadyRead(100);
        run.err += QString::fromUtf8(process.readAllStandardError());
        if (!sent && ready(run.err)) {
            kill(static_cast<pid_t>(process.processId()), signal);
            sent = true;
        }
    }
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(1000);
    if (process.state() != QProcess::NotRunning || !sent)
        return {};
    run.err += QString::fromUtf8(process.readAllStandardError());
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

inline SRun InterruptedQuantar(const QStringList& arguments, const QString& after,
                               int signal = SIGINT) {
    return InterruptedQuantar(
        arguments, [&](const QString& err) { return err.contains(after); }, signal);
}
