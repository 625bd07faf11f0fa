#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

#include "sim/SimProtocolErrors.h"

// One run of the command line as a user would start it, with stdin not a terminal.
struct SRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs one of our programs; a protocol error that its simulated fixtures counted (each is a
// line on its standard error) fails the test like one counted here.
inline SRun RunProgram(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    SRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : run.err.split('\n'))
        if (line.startsWith(simprotocol::kMarker))
            ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                          << ": " << line.toStdString();
    return run;
}

inline SRun Quantar(const QStringList& arguments, const QProcessEnvironment& environment =
                                                      QProcessEnvironment::systemEnvironment()) {
    return RunProgram(QUANTAR_CLI, arguments, environment);
}

// The built command line with its arguments as execv takes them, for a test that starts it
// by hand (on a pseudo-terminal, into a pipe).
class CQuantarArgv {
  public:
    explicit CQuantarArgv(const QStringList& arguments) {
        words_.push_back(QByteArray(QUANTAR_CLI));
        for (const QString& a : arguments)
            words_.push_back(a.toUtf8());
        for (QByteArray& w : words_)
            argv_.push_back(w.data());
        argv_.push_back(nullptr);
    }
    CQuantarArgv(const CQuantarArgv&) = delete;
    CQuantarArgv& operator=(const CQuantarArgv&) = delete;
    const char* Program() const { return argv_[0]; }
    char* const* Argv() const { return argv_.data(); }

  private:
    std::vector<QByteArray> words_;
    std::vector<char*> argv_;
};
