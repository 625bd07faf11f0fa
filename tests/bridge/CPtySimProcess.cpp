/*
 * Runs quantar-sim as a child process with pipes on its standard input and output. The constructor
 * keeps the first line the child prints as m_path, and NextLine hands out the later ones in order.
 * Construction does not report failure: the path then stays empty. Stop ends the child and makes a
 * test fail if the simulator counted protocol errors.
 */
#include "tests/bridge/CPtySimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

extern char** environ;

namespace {
constexpr int kStartTimeoutMs = 10000;
constexpr int kExitProtocolErrors = 3;  // quantar-sim's exit status for them
}  // namespace

CPtySimProcess::CPtySimProcess(std::vector<std::string> arguments) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the parent's pipe ends; holding the write end
    // of its own input, it would never see end of file. The copies made by dup2 lose the flag and
    // survive.
    if (::pipe2(in, O_CLOEXEC) != 0)
        return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    arguments.insert(arguments.begin(), {QUANTAR_SIM_PATH, "--pty", "--exit-on-stdin-eof"});
    std::vector<char*> argv;
    // argv points into these strings, so arguments must not change from here until the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, QUANTAR_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    // The child's pipe ends are closed next; an open out[1] here would hide the child's exit from
    // NextLine.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
    if (m_pid > 0)
        m_path = NextLine(kStartTimeoutMs);
}

CPtySimProcess::~CPtySimProcess() {
    Stop();
    if (m_stdout >= 0)
        ::close(m_stdout);
}

std::string CPtySimProcess::NextLine(int timeoutMs) {
    // One deadline for the whole line, so output trickling in cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{m_stdout, POLLIN, 0};
        // A timeout, end of file or read error gives an empty string; a partial line stays in
        // m_buffer for the next call.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return {};
        char chunk[256];
        const ssize_t n = ::read(m_stdout, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

int CPtySimProcess::Stop() {
    if (m_stdin >= 0) {
        ::close(m_stdin);
        m_stdin = -1;
    }
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const pid_t pid = m_pid;
    // Cleared before the wait, so a second Stop, such as the destructor's, returns -1 and never
    // signals a process number that may have been reused.
    m_pid = -1;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kExitProtocolErrors)
        ADD_FAILURE() << "quantar-sim counted protocol errors (its lines on standard error)";
    return code;
}
