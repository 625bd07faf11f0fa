/*
 * Fills in the origin stamped on events from the caller's texts and the system's user and host
 * names.
 */
#include "history/HistoryOrigin.h"

#include <pwd.h>
#include <unistd.h>

#include <QSysInfo>
#include <vector>

namespace {
QString OperatingSystemUser() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with found null means the user has no entry, so both are tested; the numeric
    // id then stands in.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::getuid());
}
}  // namespace

SHistoryOrigin CurrentHistoryOrigin(const QString& bench, const QString& frontEnd,
                                    const QString& toolVersion) {
    SHistoryOrigin origin;
    origin.bench = bench.trimmed().isEmpty() ? QSysInfo::machineHostName() : bench.trimmed();
    origin.osUser = OperatingSystemUser();
    origin.toolVersion = toolVersion;
    origin.frontEnd = frontEnd;
    return origin;
}
