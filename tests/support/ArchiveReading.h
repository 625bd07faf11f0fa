#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <map>

// The files of a .tar.gz, read with libarchive; empty when it is no such archive.
inline std::map<QString, QByteArray> ReadArchive(const QString& path) {
    std::map<QString, QByteArray> files;
    archive* tar = archive_read_new();
    archive_read_support_filter_gzip(tar);
    archive_read_support_format_tar(tar);
    if (archive_read_open_filename(tar, path.toLocal8Bit().constData(), 10240) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(tar, &entry) == ARCHIVE_OK) {
            QByteArray bytes(static_cast<int>(archive_entry_size(entry)), '\0');
            if (archive_read_data(tar, bytes.data(), bytes.size()) != bytes.size())
                ADD_FAILURE() << "short entry " << archive_entry_pathname(entry);
            files[QString::fromUtf8(archive_entry_pathname(entry))] = bytes;
        }
    }
    archive_read_free(tar);
    return files;
}
