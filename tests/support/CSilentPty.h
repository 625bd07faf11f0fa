#pragma once

#include <string>

// A pseudo-terminal held by the test as another program would hold one: nothing answers on
// it. Its device file goes with it.
class CSilentPty {
  public:
    CSilentPty();
    ~CSilentPty();
    CSilentPty(const CSilentPty&) = delete;
    CSilentPty& operator=(const CSilentPty&) = delete;

    // The terminal's device file; empty when none could be had.
    const std::string& Path() const { return path_; }

  private:
    int master_ = -1;
    std::string path_;
};
