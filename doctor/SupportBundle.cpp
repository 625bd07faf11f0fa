/*
 * Gathers diagnostic data into a list of archive entries and writes that list as a gzip-compressed
 * tar file. Entries hold either bytes made in memory or an open file with an offset and length, so
 * big logs are read only while the archive is written. The gathering helpers share one entry list
 * and one listing text; the listing becomes files.txt, the last entry. Writing then runs each
 * entry through libarchive, whose output callback feeds a QSaveFile, and only a final commit puts
 * the file in its place.
 */
#include "doctor/SupportBundle.h"

#include <archive.h>
#include <archive_entry.h>
#include <ftdi.h>
#include <libusb.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <memory>

#include "history/HistoryServerUrl.h"
#include "settings/UserSettings.h"
#include "update/UpdateLogFile.h"
#include "version/ProgramVersionBlock.h"
#include "wire/RegularFile.h"

namespace {
// A name of our own log folders, safe as the last part of an archive name.
bool IsPlainFileName(const QString& name) {
    // Refusing a leading dot also rules out "." and "..", and the set of allowed characters below
    // has no slash, so a name can't leave its folder in the archive.
    if (name.isEmpty() || name.startsWith('.') || name.size() > 128)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == '-' || c == '_' || c == '.';
    });
}

SBundleEntry Entry(std::string name, QByteArray bytes) {
    SBundleEntry entry;
    entry.name = std::move(name);
    entry.bytes = std::move(bytes);
    return entry;
}

// Adds at most one entry, but a line to the listing in every case. A file that can't be opened is
// noted there with its reason, and the bundle goes on without it. The entry keeps the file open
// until the last copy of the entry is gone.
void AddFile(std::vector<SBundleEntry>& entries, std::string& listing, const std::string& name,
             const std::string& path) {
    if (path.empty()) {
        listing += name + ": none\n";
        return;
    }
    auto file = std::make_shared<QFile>();
    if (std::string error; !OpenRegularFile(*file, path, error)) {
        listing += name + ": " + path + " cannot be read: " + error + "\n";
        return;
    }
    // The size now is the size in the archive: what is appended later stays out.
    const qint64 size = file->size();
    SBundleEntry entry;
    entry.name = name;
    entry.file = file;
    // For a file of 20 MiB the length becomes 16 MiB and the offset 4 MiB; for one of 1 MiB the
    // length is the whole size and the offset 0.
    entry.length = std::min(size, kBundleMaxFileBytes);
    entry.offset = size - entry.length;
    entries.push_back(std::move(entry));
    listing += name + ": " + path;
    if (size > kBundleMaxFileBytes)
        listing += " (" + std::to_string(size) + " bytes; only the last " +
                   std::to_string(kBundleMaxFileBytes >> 20) + " MiB are taken)";
    listing += "\n";
}

// The user settings as they are, but a history server's URL without any password that a
// user may have written into it.
void AddUserSettings(std::vector<SBundleEntry>& entries, std::string& listing,
                     const std::string& name, const std::string& path) {
    const std::size_t before = entries.size();
    AddFile(entries, listing, name, path);
    // AddFile returns nothing, so an unchanged count is the sign that the file was missing or
    // unreadable; back() would then be some other entry.
    if (entries.size() == before)
        return;
    SBundleEntry& entry = entries.back();
    if (!entry.file->seek(entry.offset)) {
        // An empty entry takes the file's place, because leaving the file in it would send its
        // text into the archive unfiltered.
        entry = Entry(name, {});
        return;
    }
    QList<QByteArray> lines = entry.file->read(entry.length).split('\n');
    static const QRegularExpression key(
        QStringLiteral("^\\s*%1\\s*=\\s*").arg(userkey::kHistoryServer),
        QRegularExpression::CaseInsensitiveOption);
    // The match keeps the key, the equals sign and the spacing as the user wrote them; only the
    // value after them is replaced. Other lines keep their original bytes, even where those aren't
    // valid UTF-8.
    for (QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line);
        if (const QRegularExpressionMatch match = key.match(text); match.hasMatch())
            line = (match.captured(0) + HistoryServerUrlForDisplay(text.mid(match.capturedEnd())))
                       .toUtf8();
    }
    // The new entry has no file, so Size() and WriteEntryData use the edited bytes. Their count
    // may differ from the file's length.
    entry = Entry(name, lines.join('\n'));
}

void AddNewest(std::vector<SBundleEntry>& entries, std::string& listing, const std::string& prefix,
               const std::string& folder, const std::string& suffix) {
    const auto files = NewestFiles(folder, suffix, kBundleNewestLogs);
    if (files.empty())
        listing += prefix + "*" + suffix + ": none in " + folder + "\n";
    for (const std::string& path : files)
        AddFile(entries, listing,
                prefix + QFileInfo(QString::fromStdString(path)).fileName().toStdString(), path);
}

// A gathered file goes in chunks, so the bundle's memory stays small whatever the files
// hold. A file cut shorter meanwhile leaves the rest of its entry zero (the tar format
// pads it).
bool WriteEntryData(archive* tar, const SBundleEntry& entry) {
    if (!entry.file)
        return archive_write_data(tar, entry.bytes.constData(),
                                  static_cast<size_t>(entry.bytes.size())) == entry.bytes.size();
    // A failed seek counts as a file that gives no data: the entry stays zero and the rest of the
    // bundle is still written. False is kept for errors of the archive itself.
    if (!entry.file->seek(entry.offset))
        return true;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (qint64 left = entry.length; left > 0;) {
        // The read is limited to what is left of the entry, so lines appended since the gathering
        // stay out. An entry of 102400 bytes takes a chunk of 65536 and one of 36864.
        const qint64 got = entry.file->read(chunk.data(), std::min<qint64>(left, chunk.size()));
        if (got <= 0)
            break;
        if (archive_write_data(tar, chunk.constData(), static_cast<size_t>(got)) != got)
            return false;
        left -= got;
    }
    return true;
}

// The callback libarchive calls with finished output; client is the QSaveFile given to
// archive_write_open2. The count returned may be smaller than length. Setting the error text here
// lets the caller's message name the file's own reason.
la_ssize_t WriteToFile(archive* tar, void* client, const void* buffer, size_t length) {
    auto* file = static_cast<QSaveFile*>(client);
    const qint64 written =
        file->write(static_cast<const char*>(buffer), static_cast<qint64>(length));
    if (written <= 0) {
        archive_set_error(tar, EIO, "%s", file->errorString().toUtf8().constData());
        return -1;
    }
    return written;
}
}  // namespace

// The caller passes the same set for all fixtures of a bundle. The number is always added to base,
// not to the last try, so three fixtures with serial "A1" give "A1", "A1-2" and "A1-3".
std::string BundleFixturePart(const std::string& serial, std::set<std::string>& used) {
    std::string base = SafeFileNamePart(serial);
    if (base.empty())
        base = "unknown";
    std::string part = base;
    for (int n = 2; used.count(part); ++n)
        part = base + "-" + std::to_string(n);
    used.insert(part);
    return part;
}

std::vector<std::string> NewestFiles(const std::string& folder, const std::string& suffix,
                                     std::size_t count) {
    std::vector<std::string> paths;
    if (folder.empty())
        return paths;
    const QFileInfoList files =
        QDir(QString::fromStdString(folder))
            .entryInfoList({"*" + QString::fromStdString(suffix)}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        // Only accepted names count toward the limit, so a file with an unsuitable name doesn't
        // take the place of an older one.
        if (paths.size() == count)
            break;
        if (IsPlainFileName(file.fileName()))
            paths.push_back(file.filePath().toStdString());
    }
    return paths;
}

std::string SupportBundleVersions() {
    std::string text = "quantar " + ProgramVersionValue("FileVersion") + "\n";
    // qVersion() is the library loaded at run time and QT_VERSION_STR the one compiled against;
    // the two can differ on a user's system.
    text += std::string("Qt ") + qVersion() + " (built with " QT_VERSION_STR ")\n";
    const ftdi_version_info ftdi = ftdi_get_library_version();
    text += std::string("libftdi1 ") + (ftdi.version_str ? ftdi.version_str : "?") + "\n";
    const libusb_version* usb = libusb_get_version();
    text += "libusb " + std::to_string(usb->major) + "." + std::to_string(usb->minor) + "." +
            std::to_string(usb->micro) + "." + std::to_string(usb->nano) + "\n";
    utsname system{};
    // When uname fails, the kernel line is left out and the other versions still stand.
    if (::uname(&system) == 0)
        text += std::string("kernel ") + system.sysname + " " + system.release + " " +
                system.version + " " + system.machine + "\n";
    return text;
}

std::vector<SBundleEntry> SupportBundleEntries(const SSupportBundleInput& input) {
    std::vector<SBundleEntry> entries;
    std::string listing;
    entries.push_back(Entry("doctor.json", QJsonDocument(DoctorChecksJson(input.checks)).toJson()));
    entries.push_back(Entry("versions.txt", QByteArray::fromStdString(SupportBundleVersions())));
    std::set<std::string> used;
    for (const SSupportBundleFixture& fixture : input.fixtures) {
        // One part serves both names, so a fixture's info and trace can be matched in the archive.
        const std::string part = BundleFixturePart(fixture.serial, used);
        entries.push_back(Entry("info-" + part + ".json", fixture.infoJson));
        AddFile(entries, listing, "connect-" + part + ".trc", fixture.traceFile);
    }
    if (!input.historyJson.isEmpty())
        entries.push_back(Entry("history.json", input.historyJson));
    AddNewest(entries, listing, "update-logs/", input.updateLogFolder, "_Update.log");
    AddNewest(entries, listing, "system-messages/", input.systemMessagesFolder, "_SysMsg.log");
    AddFile(entries, listing, "settings/program-ZORuviziv.ini", input.programSettingsFile);
    AddUserSettings(entries, listing, "settings/user-ZORuviziv.ini", input.userSettingsFile);
    for (const std::string& note : input.notes)
        listing += note + "\n";
    // This has to come last, since every gathering step above and the notes still add to the
    // listing.
    entries.push_back(Entry("files.txt", QByteArray::fromStdString(listing)));
    return entries;
}

bool WriteSupportBundle(const std::vector<SBundleEntry>& entries, const std::string& path,
                        std::string& error) {
    // QSaveFile would rename its file over a device or a FIFO (as root even over /dev/null);
    // a link is followed, as QSaveFile follows it.
    if (struct stat node{}; ::stat(path.c_str(), &node) == 0 && !S_ISREG(node.st_mode)) {
        error = "Cannot write the support bundle " + path + ": it is " +
                FileKindText(node.st_mode) + ", no regular file.";
        return false;
    }
    // Unbuffered, so a write that fails reaches libarchive at once: QSaveFile's commit does
    // not see a failure of the last flush of its own buffer, and would keep a cut-off file.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = "Cannot write the support bundle " + path + ": " +
                file.errorString().toStdString() + ".";
        return false;
    }
    // Declared after file, so it is destroyed first: freeing an archive that wasn't closed may
    // still call WriteToFile, which needs the QSaveFile alive.
    std::unique_ptr<archive, int (*)(archive*)> tar(archive_write_new(), archive_write_free);
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> header(archive_entry_new(),
                                                                    archive_entry_free);
    // Takes libarchive's reason when there is one, otherwise the file's. Cancelling discards what
    // was written, so whatever stood at path before remains.
    auto failed = [&](const char* what) {
        const char* reason = archive_error_string(tar.get());
        error = "Cannot write the support bundle " + path + ": " + what + ": " +
                (reason ? std::string(reason) : file.errorString().toStdString()) + ".";
        file.cancelWriting();
        return false;
    };
    // Anything but ARCHIVE_OK ends the attempt, warnings included. The last block size of 1 keeps
    // libarchive from padding the end of the compressed file.
    if (!tar || !header || archive_write_set_format_pax_restricted(tar.get()) != ARCHIVE_OK ||
        archive_write_add_filter_gzip(tar.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(tar.get(), 1) != ARCHIVE_OK ||
        archive_write_open2(tar.get(), &file, nullptr, WriteToFile, nullptr, nullptr) != ARCHIVE_OK)
        return failed("archive");
    // All entries carry this one time, the moment of bundling, and not the times of the gathered
    // files.
    const time_t now = QDateTime::currentSecsSinceEpoch();
    for (const SBundleEntry& entry : entries) {
        // The header object is reused, so it is cleared to keep one entry's fields out of the
        // next.
        archive_entry_clear(header.get());
        archive_entry_set_pathname(header.get(), entry.name.c_str());
        archive_entry_set_filetype(header.get(), AE_IFREG);
        archive_entry_set_perm(header.get(), 0644);
        // The tar header precedes the data, so the size must be known here; WriteEntryData writes
        // no more than this.
        archive_entry_set_size(header.get(), entry.Size());
        archive_entry_set_mtime(header.get(), now, 0);
        if (archive_write_header(tar.get(), header.get()) != ARCHIVE_OK ||
            !WriteEntryData(tar.get(), entry))
            return failed(entry.name.c_str());
    }
    // Closing writes the end of the tar and gzip data through WriteToFile, so it must come before
    // the flush and commit. Left to the unique_ptr, it would happen after the commit and its
    // failure would go unseen.
    if (archive_write_close(tar.get()) != ARCHIVE_OK)
        return failed("archive end");
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return failed("flush");
    if (!file.commit()) {
        error = "Cannot write the support bundle " + path + ": " +
                file.errorString().toStdString() + ".";
        return false;
    }
    return true;
}
