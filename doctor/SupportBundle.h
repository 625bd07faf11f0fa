#pragma once

#include <QByteArray>
#include <QFile>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "doctor/DoctorCheck.h"

// A support bundle: one .tar.gz a user sends and a developer unpacks. Both front ends fill the
// input (the window from its own devices) and call WriteSupportBundle.

struct SSupportBundleFixture {
    std::string serial;     // the bridge's serial, as the fixture told it
    QByteArray infoJson;    // what `info --json` prints
    std::string traceFile;  // the telegram trace of reading it; empty: none
};

struct SSupportBundleInput {
    std::vector<SDoctorCheck> checks;
    std::vector<SSupportBundleFixture> fixtures;
    std::string programSettingsFile;
    std::string userSettingsFile;
    std::string updateLogFolder;       // ends with "/"
    std::string systemMessagesFolder;  // ends with "/"
    std::vector<std::string> notes;    // lines for files.txt, e.g. what was left out and why
    QByteArray historyJson;            // the fixtures' service history; empty: none kept
};

// A file of the archive: its bytes, or a part of a file gathered from the disk, which goes
// into the archive in chunks as it is written.
struct SBundleEntry {
    std::string name;  // inside the archive
    QByteArray bytes;
    std::shared_ptr<QFile> file;  // when set, length bytes of it from offset
    qint64 offset = 0;
    qint64 length = 0;
    qint64 Size() const { return file ? length : bytes.size(); }
};

constexpr std::size_t kBundleNewestLogs = 5;
// A gathered file larger than this gives its last part of this size (its newest lines).
constexpr qint64 kBundleMaxFileBytes = qint64{16} << 20;

// The archive's files: doctor.json, versions.txt, info-<serial>.json and connect-<serial>.trc
// per fixture, history.json (their service history, when one is kept), the newest update
// logs and system-messages files, both settings files, and
// files.txt, which says which wanted file was missing or cut to its last part. A file that is no
// regular file is not read.
std::vector<SBundleEntry> SupportBundleEntries(const SSupportBundleInput& input);

// Writes the entries as a gzip-compressed tar file. The file appears whole or not at all:
// it is written beside its place and renamed. Something at path that is no regular file (a
// device, a FIFO) is left alone. False with a reason otherwise.
bool WriteSupportBundle(const std::vector<SBundleEntry>& entries, const std::string& path,
                        std::string& error);

// The versions of the tool, Qt, libftdi1, libusb and the kernel, a line each.
std::string SupportBundleVersions();

// "<serial>" for a file name, through the update log files' sanitising; "unknown" when
// nothing is left, and "-2", "-3" ... when another fixture had the same.
std::string BundleFixturePart(const std::string& serial, std::set<std::string>& used);

// The newest files of a folder whose names end in suffix, newest first.
std::vector<std::string> NewestFiles(const std::string& folder, const std::string& suffix,
                                     std::size_t count);
