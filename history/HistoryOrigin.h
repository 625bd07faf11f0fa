#pragma once

#include <QString>

// Who wrote an event: the bench (a name from the user settings), the operating-system user,
// the tool's version and the front end.
struct SHistoryOrigin {
    QString bench;
    QString osUser;
    QString toolVersion;
    QString frontEnd;  // "quantar-manager" or "quantar"
};

// The origin of events written by this process. An empty bench stands for the host name.
SHistoryOrigin CurrentHistoryOrigin(const QString& bench, const QString& frontEnd,
                                    const QString& toolVersion);
