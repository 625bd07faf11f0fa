#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

// The events of the fixtures on the given bridges, newest first, as the support bundle's
// history.json (one JSON array). A note says why it is empty when the history cannot be
// read; an empty path (no history kept) gives nothing and no note.
QByteArray HistoryJsonOfBridges(const QString& historyFile,
                                const std::vector<std::string>& ftdiSerials, std::string& note);
