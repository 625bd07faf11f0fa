#pragma once

#include <QByteArray>
#include <cstddef>
#include <string>

class QFile;

// Files from outside the program (settings, update files, traces, logs) are taken only when
// they are regular files: a FIFO holds an open or a read for ever, a device such as /dev/zero
// gives bytes without end, and opening a serial port raises its modem lines.

enum class EFileRead { kRead, kMissing, kNotRegular, kTooLarge, kFailed };

// "a FIFO", "a folder", "a character device", ... for a st_mode that is no regular file.
std::string FileKindText(unsigned mode);

// Opens path for reading without blocking and checks the descriptor it opened, so a file
// swapped after the check is never the one read. -1 with the reason otherwise (kMissing when
// there is nothing at the path).
int OpenRegularFile(const std::string& path, EFileRead& result, std::string& error);
// The same, into a QFile that then owns the descriptor.
bool OpenRegularFile(QFile& file, const std::string& path, std::string& error);

// The whole file when it is regular and holds at most maxBytes; at most maxBytes + 1 bytes
// are read, so a file that grows meanwhile is told as too large and never read on.
EFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, QByteArray& bytes,
                          std::string& error);
