#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// quantar-sim --pty run as a child process for a test. Its standard input is a pipe held by
// the test, so it ends with the test even when the test dies; the destructor stops it.
class CPtySimProcess {
  public:
    explicit CPtySimProcess(std::vector<std::string> arguments);
    ~CPtySimProcess();
    CPtySimProcess(const CPtySimProcess&) = delete;
    CPtySimProcess& operator=(const CPtySimProcess&) = delete;

    bool Started() const { return !path_.empty(); }
    // The pseudo-terminal's path from the first line.
    const std::string& Path() const { return path_; }
    // The next line the simulator prints, or empty after timeoutMs.
    std::string NextLine(int timeoutMs);
    // Stops it (SIGTERM) and waits; its exit code, or -1. Fails the test when the fixture
    // counted protocol errors.
    int Stop();

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffer_;
    std::string path_;
};
