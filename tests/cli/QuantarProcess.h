#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One run of the command line as a user would start it, with stdin not a terminal.
struct SRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline SRun Quantar(const QStringList& arguments, const QProcessEnvironment& environment =
                                                      QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QUANTAR_CLI, arguments);
    SRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
