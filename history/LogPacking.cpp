/*
 * Unpacks a log in steps of at most 64 KiB, so the buffer grows with what the stream really
 * yields, not with the size it claims.
 */
#include "history/LogPacking.h"

#include <zlib.h>

#include <algorithm>

namespace history {
std::optional<QByteArray> UnpackLog(const QByteArray& packed, qsizetype maxBytes) {
    constexpr qsizetype kSizeBytes = 4;  // qCompress's size, which is not trusted
    constexpr qsizetype kStep = 64 * 1024;
    if (packed.size() <= kSizeBytes)
        return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + kSizeBytes));
    stream.avail_in = static_cast<uInt>(packed.size() - kSizeBytes);
    QByteArray plain;
    int rc = Z_OK;
    while (rc == Z_OK) {
        // One byte beyond the limit tells a log that is too large.
        const qsizetype room = std::min(kStep, maxBytes + 1 - plain.size());
        // With maxBytes 100 the buffer ends at 101 bytes. Room is then 0 and the loop ends with rc
        // still Z_OK, which the check after it turns down.
        if (room <= 0)
            break;
        const qsizetype at = plain.size();
        plain.resize(at + room);
        stream.next_out = reinterpret_cast<Bytef*>(plain.data() + at);
        stream.avail_out = static_cast<uInt>(room);
        rc = inflate(&stream, Z_NO_FLUSH);
        plain.resize(at + room - static_cast<qsizetype>(stream.avail_out));
    }
    inflateEnd(&stream);
    // Only a stream that came to its end counts. One that is cut off stops with Z_BUF_ERROR when
    // its input runs out.
    if (rc != Z_STREAM_END || plain.size() > maxBytes)
        return std::nullopt;
    return plain;
}
}  // namespace history
