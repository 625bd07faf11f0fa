#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>
#include <vector>

#include "tests/cli/QuantarProcess.h"

// What a person types at the terminal once its output shows a text.
struct STyped {
    QByteArray after;
    QByteArray keys;
};

// A run with standard output, error and input on a pseudo-terminal, as in a terminal window.
struct STerminalRun {
    int exitCode = -1;
    QByteArray output;  // as the terminal shows it
};

// quantar on a terminal of the width given, keys typed into it as a person does (Ctrl-C is
// the byte the terminal turns into SIGINT), each once the output after the one before shows
// its text.
inline STerminalRun QuantarOnATerminal(const QStringList& arguments, unsigned short columns,
                                       const std::vector<STyped>& typed = {}) {
    const CQuantarArgv command(arguments);
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 50;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        execv(command.Program(), command.Argv());
        _exit(127);
    }
    STerminalRun run;
    if (pid < 0)
        return run;
    std::size_t next = 0;
    qsizetype searchFrom = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        pollfd polled{master, POLLIN, 0};
        if (poll(&polled, 1, 100) < 0)
            break;
        if (polled.revents != 0) {
            char buffer[4096];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;  // EIO once the program has ended
            run.output.append(buffer, got);
        }
        if (next < typed.size()) {
            const qsizetype at = run.output.indexOf(typed[next].after, searchFrom);
            if (at >= 0) {
                searchFrom = at + typed[next].after.size();
                EXPECT_EQ(write(master, typed[next].keys.constData(), typed[next].keys.size()),
                          typed[next].keys.size());
                ++next;
            }
        }
    }
    EXPECT_EQ(next, typed.size()) << "not all typed: " << run.output.toStdString();
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);  // still running after two minutes
        waitpid(pid, &status, 0);
    }
    close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
