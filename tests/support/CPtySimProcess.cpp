/*
 * Starts the simulator with pipes on its standard input and output and reads what it prints line
 * by line against a deadline. The constructor takes the first line as the path, so a start that
 * failed or stayed silent leaves the path empty. Stop ends the child and collects its exit status,
 * and the destructor calls it before closing the output pipe.
 */
#include "tests/support/CPtySimProcess.h"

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
    // Close-on-exec keeps the test's ends out of the child. If the child inherited the write end
    // of its own input, it would never see that input end.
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
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QUANTAR_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    // The child's ends are closed here too: with out[1] still open in the test, a read would not
    // meet the end when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (pid_ > 0)
        path_ = NextLine(kStartTimeoutMs);
}

CPtySimProcess::~CPtySimProcess() {
    Stop();
    if (stdout_ >= 0)
        ::close(stdout_);
}

std::string CPtySimProcess::NextLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One read can bring several lines: after "a\nb\n" this call returns "a" and the next
        // returns "b" without polling.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        // Counted anew each round, so output arriving in pieces does not stretch the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{stdout_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return {};
        char chunk[256];
        const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

int CPtySimProcess::Stop() {
    if (stdin_ >= 0) {
        ::close(stdin_);
        stdin_ = -1;
    }
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const pid_t pid = pid_;
    // Cleared before the wait, so a second Stop returns -1 and cannot signal a process that got
    // the same id later.
    pid_ = -1;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal, SIGTERM included, has no exit status and gives -1.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kExitProtocolErrors)
        ADD_FAILURE() << "quantar-sim counted protocol errors (its lines on standard error)";
    return code;
}
