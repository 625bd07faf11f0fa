#pragma once

#include <QByteArray>
#include <optional>

// Logs in the history are packed in qCompress's form: their size, then a zlib stream.
namespace history {
// Far more than any fixture's log.
constexpr qsizetype kMaxLogBytes = qsizetype{16} << 20;

// The log packed, unpacked to at most maxBytes; nothing for data that is no such packing or
// unpacks to more. A file or another bench may hold a stream that claims, or unpacks to, far
// more than any log, which qUncompress would try to hold.
std::optional<QByteArray> UnpackLog(const QByteArray& packed, qsizetype maxBytes = kMaxLogBytes);
}  // namespace history
