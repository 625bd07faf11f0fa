// The groups of the checks' user: the C library's (NSS: files, LDAP, sssd) on the running
// system, the tree's <etc>/group and <etc>/passwd, read by the C library's parsers, below a
// prefix.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/SysfsText.h"
#include "doctor/DoctorSystem.h"

namespace {
// What a group or passwd entry may take at most; a longer one is a damaged file.
constexpr std::size_t kMaxEntryBytes = 1 << 20;
constexpr std::size_t kGroupNameChars = 32;

// A copy with its own strings, because the pointers in the C library's group lead into the buffer
// that WithBuffer() frees on return.
struct SGroupEntry {
    std::string name;
    unsigned gid = 0;
    std::vector<std::string> members;
};

SGroupEntry FromGroup(const group& entry) {
    SGroupEntry copy{entry.gr_name ? entry.gr_name : "", static_cast<unsigned>(entry.gr_gid), {}};
    // gr_mem ends with a null pointer; the first test covers an entry that has no list at all.
    for (char** member = entry.gr_mem; member && *member; ++member)
        copy.members.emplace_back(*member);
    return copy;
}

// Calls lookup(buffer, size) with a buffer that grows while it answers ERANGE; lookup returns
// the C library's error number (0: done, whether found or not).
template <class Lookup>
bool WithBuffer(Lookup lookup) {
    // The size doubles from 1024 up to kMaxEntryBytes, so there are at most 11 tries. An entry
    // that does not fit the last one gives false.
    std::vector<char> buffer(1024);
    while (true) {
        const int error = lookup(buffer.data(), buffer.size());
        if (error != ERANGE)
            return error == 0;
        if (buffer.size() >= kMaxEntryBytes)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// The "e" closes the descriptor on exec, so child programs don't inherit it. A failed open gives a
// null pointer, for which fclose is not called.
FilePtr Open(const std::string& path) {
    return FilePtr(std::fopen(path.c_str(), "re"), std::fclose);
}

// Every entry of <etc>/group below the prefix.
std::vector<SGroupEntry> TreeGroups(const SDoctorRoots& roots) {
    std::vector<SGroupEntry> groups;
    const FilePtr file = Open(roots.etc + "/group");
    if (!file)
        return groups;
    bool more = true;
    while (more) {
        // One call reads one entry. After ERANGE the same entry has to be read again with the
        // larger buffer; glibc sets the stream back to its start for that.
        more = WithBuffer([&](char* buffer, std::size_t size) {
            group entry{};
            group* found = nullptr;
            const int error = ::fgetgrent_r(file.get(), &entry, buffer, size, &found);
            if (error == 0 && found)
                groups.push_back(FromGroup(entry));
            // Three results: 0 for an entry, which keeps the loop going, ERANGE for a larger
            // buffer, and ENOENT for everything else. The end of the file must not return 0, or
            // the loop would never stop.
            return error == 0 && found ? 0 : (error == ERANGE ? ERANGE : ENOENT);
        });
    }
    return groups;
}

// The user's primary group in <etc>/passwd below the prefix.
std::optional<unsigned> TreePrimaryGroup(const SDoctorRoots& roots, const std::string& user) {
    const FilePtr file = Open(roots.etc + "/passwd");
    if (!file)
        return std::nullopt;
    std::optional<unsigned> gid;
    bool more = true;
    while (more && !gid) {
        more = WithBuffer([&](char* buffer, std::size_t size) {
            passwd entry{};
            passwd* found = nullptr;
            const int error = ::fgetpwent_r(file.get(), &entry, buffer, size, &found);
            // The first entry with the user's name decides, as the loop ends once gid is set.
            if (error == 0 && found && entry.pw_name && user == entry.pw_name)
                gid = static_cast<unsigned>(entry.pw_gid);
            return error == 0 && found ? 0 : (error == ERANGE ? ERANGE : ENOENT);
        });
    }
    return gid;
}

// Looks up by gid when that is given, else by name, so one of the two must not be null. No such
// group and a failed lookup both give nullopt.
std::optional<SGroupEntry> SystemGroup(const gid_t* gid, const std::string* name) {
    std::optional<SGroupEntry> result;
    WithBuffer([&](char* buffer, std::size_t size) {
        group entry{};
        group* found = nullptr;
        const int error = gid ? ::getgrgid_r(*gid, &entry, buffer, size, &found)
                              : ::getgrnam_r(name->c_str(), &entry, buffer, size, &found);
        if (error == 0 && found)
            result = FromGroup(entry);
        return error;
    });
    return result;
}

// The groups the system's databases give user: its primary group and those that list it.
std::vector<gid_t> SystemGroupsOf(const std::string& user) {
    std::optional<gid_t> primary;
    WithBuffer([&](char* buffer, std::size_t size) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwnam_r(user.c_str(), &entry, buffer, size, &found);
        if (error == 0 && found)
            primary = entry.pw_gid;
        return error;
    });
    // getgrouplist needs a primary group to start from, so a user without a passwd entry has no
    // groups here.
    if (!primary)
        return {};
    std::vector<gid_t> groups(64);
    for (int tries = 0; tries < 8; ++tries) {
        int count = static_cast<int>(groups.size());
        // When the array is too small, the call returns -1 and puts the number needed in count.
        // For 100 groups, the first try with 64 fails and the next has room for 200, which leaves
        // space for groups added in between.
        if (::getgrouplist(user.c_str(), *primary, groups.data(), &count) >= 0) {
            groups.resize(static_cast<std::size_t>(count));
            return groups;
        }
        groups.resize(static_cast<std::size_t>(std::max(count, 1)) * 2);
    }
    // After eight tries that did not fit, the primary group is still known to be right.
    return {*primary};
}
}  // namespace

std::string GroupName(const SDoctorRoots& roots, unsigned gid) {
    std::optional<SGroupEntry> entry;
    if (roots.runningSystem) {
        const gid_t id = gid;
        entry = SystemGroup(&id, nullptr);
    } else {
        // The first entry with the gid gives the name, even if a later one shares the number.
        for (SGroupEntry& group : TreeGroups(roots))
            if (group.gid == gid && !entry)
                entry = std::move(group);
    }
    const std::string name = entry ? sysfs::CleanText(entry->name, kGroupNameChars) : "";
    // A name that is missing, or empty after cleaning, is shown as its number.
    return name.empty() ? std::to_string(gid) : name;
}

bool UserIsInGroup(const SDoctorRoots& roots, const std::string& group, const std::string& user) {
    if (roots.runningSystem) {
        const auto entry = SystemGroup(nullptr, &group);
        if (!entry)
            return false;
        const auto groups = SystemGroupsOf(user);
        // Compared by number, since getgrouplist gives gids. The primary group is among them,
        // though the group's member list seldom names its primary users.
        return std::find(groups.begin(), groups.end(), static_cast<gid_t>(entry->gid)) !=
               groups.end();
    }
    const auto primary = TreePrimaryGroup(roots, user);
    for (const SGroupEntry& entry : TreeGroups(roots)) {
        if (entry.name != group)
            continue;
        // The search goes on after an entry that does not match, so a group name that appears
        // twice counts with both its member lists.
        if ((primary && *primary == entry.gid) ||
            std::find(entry.members.begin(), entry.members.end(), user) != entry.members.end())
            return true;
    }
    return false;
}
