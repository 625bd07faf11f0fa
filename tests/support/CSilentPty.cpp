/*
 * Opens the master side of a pseudo-terminal and holds it until destruction; when any step fails,
 * path_ stays empty.
 */
#include "tests/support/CSilentPty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

CSilentPty::CSilentPty() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    const char* name = ::grantpt(fd) == 0 && ::unlockpt(fd) == 0 ? ::ptsname(fd) : nullptr;
    if (!name) {
        ::close(fd);
        return;
    }
    // The name is copied, as a later ptsname may overwrite its buffer.
    master_ = fd;
    path_ = name;
}

CSilentPty::~CSilentPty() {
    if (master_ >= 0)
        ::close(master_);
}
