/*
 * Builds a device's update list from a description file and the update files in a folder, and
 * compares and words the versions in it. UpdateUpdateList reads the wanted components into fresh
 * entries, fills them from the version blocks of the files found, then merges them with the
 * device's present list so that installed versions and ticks survive. Its error returns all come
 * before the first change to the device. UpdateSourceProblem repeats the choice of description
 * file to explain why no list can be built. CompareVersions orders the update and installed sides
 * that CopyVersionBlock fills.
 */
#include "UpdateList.h"

#include <dirent.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "settings/CIniFile.h"
#include "update/ExampleUpdates.h"
#include "wire/ProgramIds.h"
#include "wire/RegularFile.h"
#include "wire/VersionInfoBlock.h"

namespace {
// A struct rather than a bare pointer, so that the loops over kKeys can unpack it as [key].
struct SDescriptionKey {
    const char* key;
};
// The order here becomes the order in which new components join the list. UpdateSourceProblem
// spells out the same five names in its message, so a change here needs one there.
constexpr SDescriptionKey kKeys[] = {
    {"pixPrBo"}, {"pixSeBo"}, {"pixMain"}, {"pixData"}, {"pixData2"}};

// Bytes up to and with the PgmId of the version block.
constexpr qsizetype kPgmIdEnd = SVersionInfoBlock::kPgmIdOffset + 2;

// A pattern that gives no valid expression would match nothing, with a warning per file.
bool ValidWildcards(const std::string& wildcards) {
    // Splits and trims as SplitPatterns does. Text without any pattern passes, and then no file is
    // found.
    for (const QString& p : QString::fromStdString(wildcards).split(';', Qt::SkipEmptyParts))
        if (!QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                    p.trimmed(), QRegularExpression::UnanchoredWildcardConversion))
                 .isValid())
            return false;
    return true;
}

// Others may go on reading and writing the file: QFile opens without locks. hasImage: the
// file holds more than its version block. The hash covers the very bytes the block came
// from, and the rest is streamed into it: an update file may be large.
bool ReadBlock(const std::string& path, SVersionInfoBlock& block, bool& hasImage,
               std::string& sha256, qsizetype& size) {
    QFile file;
    std::string error;
    if (!OpenRegularFile(file, path, error))
        return false;
    // Cleared first because a short file fills only part of the block.
    block.Clear();
    const qint64 got =
        file.read(reinterpret_cast<char*>(block.bytes.data()), SVersionInfoBlock::kSize);
    if (got < 0)
        return false;
    // Only the bytes actually read are hashed, and before Normalise works on the block. addData on
    // the file then continues where read stopped, so the hash covers the whole file, as the one
    // from UpdateFileSha256 does, and the two can be compared.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(block.bytes.data()), got));
    if (!hash.addData(&file))
        return false;
    sha256 = hash.result().toStdString();
    size = file.size();
    // A file of exactly kSize bytes is all version block and has no image; one byte more counts as
    // an image.
    hasImage = size > static_cast<qsizetype>(SVersionInfoBlock::kSize);
    block.Normalise();
    return true;
}

// "*.hey; *.bin;" gives "*.hey" and "*.bin": blanks around a pattern are trimmed and blank
// patterns dropped.
std::vector<std::string> SplitPatterns(const std::string& wildcards) {
    std::vector<std::string> patterns;
    for (const QString& p : QString::fromStdString(wildcards).split(';', Qt::SkipEmptyParts)) {
        const QString trimmed = p.trimmed();
        if (!trimmed.isEmpty())
            patterns.push_back(trimmed.toStdString());
    }
    return patterns;
}
}  // namespace

// Gives the digest as 32 raw bytes, not as hexadecimal text. The first seek makes the caller's
// position irrelevant, the last lets the caller read the file from its start; sha256 keeps its old
// value on failure.
bool UpdateFileSha256(QFile& file, std::string& sha256) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.seek(0) || !hash.addData(&file) || !file.seek(0))
        return false;
    sha256 = hash.result().toStdString();
    return true;
}

// "ABC-12-3" gives "ABC". Without a "-", find returns npos and substr keeps the whole text.
std::string UpdateModelName(const std::string& ftdiDescription) {
    return ftdiDescription.substr(0, ftdiDescription.find('-'));
}

// Appends to result without clearing it, and a file that matches two patterns is added twice. An
// empty folder would become "/", the root, so callers pass "./" for the current folder.
void FindFiles(std::vector<std::string>& result, const std::string& folder,
               const std::string& wildcards, bool recursive, bool keepLast) {
    std::string base = folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    const QDir dir(QString::fromStdString(base));
    if (recursive) {
        // Subfolders go first, so their files come before those of the folder itself.
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            FindFiles(result, base + sub.toStdString(), wildcards, recursive, keepLast);
    }
    for (const std::string& pattern : SplitPatterns(wildcards)) {
        // Hidden entries, folders and anything that is no plain file are skipped.
        const QStringList names = dir.entryList(QStringList{QString::fromStdString(pattern)},
                                                QDir::Files | QDir::NoSymLinks, QDir::Name);
        // Keeps one name for each pattern in each folder, the greatest in plain character order:
        // of "a_10" and "a_2" that is "a_2", since "1" sorts before "2".
        if (keepLast) {
            if (!names.isEmpty())
                result.push_back(base +
                                 std::max_element(names.begin(), names.end())->toStdString());
            continue;
        }
        for (const QString& name : names)
            result.push_back(base + name.toStdString());
    }
}

namespace {
// The model name comes from the bridge: it may name a file in the update folder, never a path.
bool IsPlainFileNamePart(const std::string& text) {
    // An embedded NUL could cut the name short once it is handed on as a C string.
    return text.find('/') == std::string::npos && text.find('\0') == std::string::npos &&
           text != "." && text != "..";
}

// The model's description file in the update folder, else the program settings file; empty
// when neither is there.
std::string DescriptionFile(const CDeviceEx& device, const std::string& programSettingsFile) {
    // The folder is joined without a separator, so UpdateFolder() has to be empty or end in "/".
    // The model is checked before the path is looked up on disk.
    const std::string model = UpdateModelName(device.GetFTDIDescription());
    const std::string path = device.UpdateFolder() + "Update_" + model + ".ini";
    if (IsPlainFileNamePart(model) && QFileInfo(QString::fromStdString(path)).isFile())
        return path;
    if (programSettingsFile.empty() ||
        !QFileInfo(QString::fromStdString(programSettingsFile)).isFile())
        return {};
    return programSettingsFile;
}
}  // namespace

// Works in stages: refuse example files, choose and load the description, parse the components,
// match the files to them, merge. The list itself is replaced only in the last stage.
int UpdateUpdateList(CDeviceEx& device, const std::string& programSettingsFile,
                     SUpdateListNotes* notes) {
    SUpdateListNotes ignored;
    // A local object stands in for absent notes, so the code below can write to them
    // unconditionally.
    if (!notes)
        notes = &ignored;
    *notes = {};
    notes->refusal = ExampleUpdatesRefusal(device.UpdateFolder(), device.Context().driver.get());
    if (!notes->refusal.empty())
        return upderr::kExampleUpdatesRefused;
    const std::string model = UpdateModelName(device.GetFTDIDescription());
    const std::string path = DescriptionFile(device, programSettingsFile);
    if (path.empty())
        return upderr::kDescriptionNotFound;
    notes->descriptionFile = path;
    CIniFile ini;
    if (!ini.Load(path))
        return upderr::kDescriptionNotReadable;

    const std::string section = "Update_" + model;
    std::vector<SUpdateListEntry> fresh;
    for (const auto& [key] : kKeys) {
        const std::string text = ini.ReadString(section, key, "$0000");
        // A PgmId that is no number (or none of 16 bits) would name a component we cannot
        // address: the whole list update is abandoned rather than guessing.
        const std::optional<long long> value = ParseIniInteger(text);
        // The range must be checked before the cast to uint16_t: 65537 would be cut to 1 and
        // address a different component.
        if (!value || *value < 0 || *value > 0xFFFF) {
            notes->failedKey = key;
            return upderr::kInvalidPgmId;
        }
        // Zero stands for a component the model does not have. It must not get into fresh, because
        // the merge below uses a pgmId of 0 to mark an entry as taken.
        if (*value == 0)
            continue;
        SUpdateListEntry entry;
        entry.pgmId = static_cast<uint16_t>(*value);
        entry.description = ini.ReadString(section, std::string(key) + "_Description", "PrBo");
        entry.optional = ini.ReadInteger(section, std::string(key) + "_Optional", 0) != 0;
        fresh.push_back(entry);
    }
    const std::string wildcards = ini.ReadString(section, "FileWildcards", "*.hey");
    if (!ValidWildcards(wildcards)) {
        notes->failedKey = "FileWildcards";
        return upderr::kInvalidFileWildcards;
    }
    // Set only once nothing can fail any more, so an error leaves the device's wildcards as they
    // were, like its list.
    device.SetFileWildcards(wildcards);

    std::vector<std::string> files;
    FindFiles(files, device.UpdateFolder().empty() ? "./" : device.UpdateFolder(), wildcards, false,
              false);
    // Files arrive in name order within each pattern. When two carry the same PgmId, the later one
    // overwrites the earlier one's name, hash and version, whichever version is higher.
    for (const std::string& file : files) {
        SVersionInfoBlock block;
        bool hasImage = false;
        std::string sha256;
        qsizetype size = 0;
        if (!ReadBlock(file, block, hasImage, sha256, size))
            continue;
        const std::string name = QFileInfo(QString::fromStdString(file)).fileName().toStdString();
        // Without this check a PgmId would be taken from bytes the file does not have. With the
        // PgmId ending at byte 4, a file of 3 bytes is noted and one of 4 goes on.
        if (size < kPgmIdEnd) {
            notes->tooShortFiles.emplace_back(name, size);
            continue;
        }
        auto it = std::find_if(fresh.begin(), fresh.end(),
                               [&](const auto& e) { return e.pgmId == block.PgmId(); });
        // The file belongs to a component this model's description does not name.
        if (it == fresh.end())
            continue;
        it->fileName = name;
        it->imageMissing = !hasImage;
        it->fileSha256 = sha256;
        CopyVersionBlock(block, *it, EVersionSide::kUpdate);
    }

    // Components that stay keep their installed fields and their tick.
    std::vector<SUpdateListEntry>& list = device.UpdateList();
    // Old entries keep their order, and those no longer described or without a file drop out; new
    // components follow. A list of A, B merged with fresh B, C gives B, C, where B keeps its
    // installed side.
    std::vector<SUpdateListEntry> merged;
    for (const SUpdateListEntry& old : list) {
        auto it = std::find_if(fresh.begin(), fresh.end(),
                               [&](const auto& e) { return e.pgmId == old.pgmId; });
        if (it == fresh.end() || it->fileName.empty())
            continue;
        // Starts from the old entry, so whatever is not overwritten below, such as the installed
        // version and state, is carried over. A new field that comes from the file or the
        // description must be added here too.
        SUpdateListEntry kept = old;
        kept.description = it->description;
        kept.fileName = it->fileName;
        kept.imageMissing = it->imageMissing;
        kept.fileSha256 = it->fileSha256;
        if (kept.imageMissing)
            kept.selected = false;  // nothing there to write
        kept.updateVersion = it->updateVersion;
        kept.updateDate = it->updateDate;
        kept.updateTime = it->updateTime;
        kept.optional = it->optional;
        merged.push_back(kept);
        // Keeps the loop below from adding the component a second time; kept is a copy and retains
        // its own pgmId.
        it->pgmId = 0;  // taken
    }
    for (const SUpdateListEntry& entry : fresh)
        if (entry.pgmId != 0 && !entry.fileName.empty())
            merged.push_back(entry);
    list = std::move(merged);
    return 0;
}

// Checks in the order in which a list is built and returns the first obstacle as a sentence for
// the user.
std::string UpdateSourceProblem(const CDeviceEx& device, const std::string& programSettingsFile) {
    const std::string folder = device.UpdateFolder().empty() ? "./" : device.UpdateFolder();
    // opendir tries the real access and leaves the reason in errno, whereas a QDir listing of an
    // unreadable folder just comes back empty.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return "Cannot read the update folder " + folder + ": " + std::strerror(errno) + ".";
    ::closedir(dir);
    const std::string path = DescriptionFile(device, programSettingsFile);
    if (path.empty())
        return {};  // -200 tells it
    // Opened once on its own because OpenRegularFile gives a reason, while CIniFile::Load only
    // tells success or failure.
    QFile file;
    if (std::string error; !OpenRegularFile(file, path, error))
        return "Cannot read the update description file " + path + ": " + error + ".";
    file.close();
    CIniFile ini;
    if (!ini.Load(path))
        return "Cannot read the update description file " + path + ".";
    const std::string model = UpdateModelName(device.GetFTDIDescription());
    const std::string section = "Update_" + model;
    // One key present is enough, even with an unusable value: UpdateUpdateList reports that as
    // kInvalidPgmId.
    for (const auto& [key] : kKeys)
        if (ini.Value(section, key))
            return {};
    const std::string none = " names no component in [" + section +
                             "] (none of pixPrBo, pixSeBo, pixMain, pixData, "
                             "pixData2)";
    // Equal paths mean the model had no description file of its own and the fallback was used,
    // which calls for different advice.
    if (path == programSettingsFile)
        return "No update description file Update_" + model + ".ini in " + folder +
               ", and the program settings file " + path + none + ".";
    return "The update description file " + path + none + ": it is damaged or of another model.";
}

// Parts 3, 4, 7, 0 give "3.04.07" for the main program and "3.04" for any other component.
std::string VersionText(const SUpdateListEntry& entry, EVersionSide side) {
    const auto& v = side == EVersionSide::kUpdate ? entry.updateVersion : entry.installedVersion;
    char text[32];
    if (entry.pgmId == pgm::kMainProgram || v[3] != 0)
        std::snprintf(text, sizeof text, "%d.%02d.%02d", v[0], v[1], v[2]);
    else
        std::snprintf(text, sizeof text, "%d.%02d", v[0], v[1]);
    return text;
}

bool Unversioned(const SVersionInfoBlock& block) {
    return block.Part(1) == 0 && block.PackedVersion() == 0;
}

// Major version 1 is old, and so is major 0 with a packed version that is not zero; with both zero
// the block is unversioned and not old.
bool OldBootloader(const SVersionInfoBlock& block) {
    return block.Part(1) < 2 && !Unversioned(block);
}

// Overwrites the chosen side completely, even with zeros and empty texts, so nothing of an earlier
// block remains there. Parts count from 1, the array from 0.
bool CopyVersionBlock(const SVersionInfoBlock& block, SUpdateListEntry& entry, EVersionSide side) {
    const bool update = side == EVersionSide::kUpdate;
    auto& version = update ? entry.updateVersion : entry.installedVersion;
    std::string& date = update ? entry.updateDate : entry.installedDate;
    std::string& time = update ? entry.updateTime : entry.installedTime;
    bool any = false;
    for (int part = 1; part <= 4; ++part) {
        version[part - 1] = block.Part(part);
        any = any || version[part - 1] != 0;
    }
    date = block.DateText();
    time = block.TimeText();
    return any || !date.empty() || !time.empty();
}

// Parses with fixed English month names, independent of the locale. Skipping empty parts accepts a
// padded day as in "Mar  4 2025".
std::optional<QDateTime> BuildMoment(const std::string& date, const std::string& time) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = QString::fromStdString(date).split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (parts[0] == QLatin1String(kMonths[i]))
            month = i + 1;
    bool dayOk = false, yearOk = false;
    const int day = parts[1].toInt(&dayOk);
    const int year = parts[2].toInt(&yearOk);
    // An unknown month or a number that does not parse leaves a 0 here, and isValid also rejects
    // days such as Feb 30.
    const QDate d(year, month, day);
    if (month == 0 || !dayOk || !yearOk || !d.isValid())
        return std::nullopt;
    QTime t = QTime::fromString(QString::fromStdString(time).trimmed(), "H:m:s");
    // Second attempt for a time without seconds, such as "10:22".
    if (!t.isValid())
        t = QTime::fromString(QString::fromStdString(time).trimmed(), "H:m");
    if (!t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

int CompareVersions(const SUpdateListEntry& entry) {
    for (int i = 0; i < 4; ++i) {
        if (entry.updateVersion[i] != entry.installedVersion[i])
            return entry.updateVersion[i] > entry.installedVersion[i] ? 1 : -1;
    }
    // Same version: the later build wins. A moment that cannot be read counts as earlier than
    // any that can, so a block with a broken date is never taken for the newer one.
    const auto update = BuildMoment(entry.updateDate, entry.updateTime);
    const auto installed = BuildMoment(entry.installedDate, entry.installedTime);
    // With only one readable moment that side wins; with none the result is 0, equal.
    if (!update || !installed)
        return update ? 1 : installed ? -1 : 0;
    return *update > *installed ? 1 : *update < *installed ? -1 : 0;
}
