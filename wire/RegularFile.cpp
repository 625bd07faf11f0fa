/*
 * Opens and reads files by path while refusing everything that is not a regular file. The
 * descriptor overload does the checking; the QFile overload and the bounded reader both build on
 * it and pass on its error text. Whoever receives a descriptor closes it: the QFile after a
 * successful open, the reader at the end of its loop.
 */
#include "wire/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

std::string FileKindText(unsigned mode) {
    // The mask drops the permission bits, so a mode of 0100644 is compared as S_IFREG alone.
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return "a folder";
        case S_IFIFO:
            return "a FIFO";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFSOCK:
            return "a socket";
        case S_IFREG:
            return "a regular file";
        default:
            return "no file";
    }
}

namespace {
std::string NotRegularText(unsigned mode) {
    return FileKindText(mode) + ", no regular file";
}
}  // namespace

int OpenRegularFile(const std::string& path, EFileRead& result, std::string& error) {
    // Looked at first, so a device is not even opened; the descriptor decides.
    struct stat node {};
    // A failing stat is not reported here; the open below then fails too or succeeds, and its
    // errno decides between kMissing and kFailed.
    if (::stat(path.c_str(), &node) == 0 && !S_ISREG(node.st_mode)) {
        result = EFileRead::kNotRegular;
        error = NotRegularText(node.st_mode);
        return -1;
    }
    // O_NONBLOCK does not change reads of a regular file; it only keeps the open of a FIFO
    // swapped in meanwhile from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result = errno == ENOENT ? EFileRead::kMissing : EFileRead::kFailed;
        error = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &node) != 0) {
        result = EFileRead::kFailed;
        // Taken before the close, which may change errno.
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Repeated on the open descriptor, because the path may have come to name something else since
    // the stat.
    if (!S_ISREG(node.st_mode)) {
        result = EFileRead::kNotRegular;
        error = NotRegularText(node.st_mode);
        ::close(fd);
        return -1;
    }
    result = EFileRead::kRead;
    return fd;
}

bool OpenRegularFile(QFile& file, const std::string& path, std::string& error) {
    EFileRead result = EFileRead::kFailed;
    const int fd = OpenRegularFile(path, result, error);
    if (fd < 0)
        return false;
    // AutoCloseHandle hands the descriptor to the QFile, so closing or destroying the file closes
    // it; after a failed open it is closed here instead.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString().toStdString();
        ::close(fd);
        return false;
    }
    return true;
}

EFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, QByteArray& bytes,
                          std::string& error) {
    bytes.clear();
    EFileRead result = EFileRead::kFailed;
    const int fd = OpenRegularFile(path, result, error);
    if (fd < 0)
        return result;
    // Grown as the bytes come, so a file that is far smaller than the bound takes only its
    // own size.
    char chunk[65536];
    for (;;) {
        // One byte beyond the bound is asked for, to tell a full file from a larger one. With
        // maxBytes 100, a 100-byte file ends with a read of 0, while a 150-byte file yields 101
        // bytes and counts as too large. The room never falls to 0, since the loop ends once the
        // bound is passed.
        const std::size_t room = maxBytes + 1 - static_cast<std::size_t>(bytes.size());
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, room));
        // A signal interrupted the read before any byte came; nothing is lost by asking again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            result = EFileRead::kFailed;
            break;
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
        if (static_cast<std::size_t>(bytes.size()) > maxBytes) {
            // No error text is set for this result; the caller has to word it from the enum.
            result = EFileRead::kTooLarge;
            break;
        }
    }
    ::close(fd);
    // Callers never see a partial content: bytes is filled only together with kRead.
    if (result != EFileRead::kRead)
        bytes.clear();
    return result;
}
