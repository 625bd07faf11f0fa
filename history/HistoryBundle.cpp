/*
 * Collects the events bridge by bridge, in the order of the given serials, into one indented JSON
 * array.
 */
#include "history/HistoryBundle.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "comm/ErrorSpace.h"
#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"

QByteArray HistoryJsonOfBridges(const QString& historyFile,
                                const std::vector<std::string>& ftdiSerials, std::string& note) {
    note.clear();
    if (historyFile.isEmpty())
        return {};
    CHistoryDatabase db;
    QJsonArray array;
    int rc = db.OpenForReading(historyFile);
    for (const std::string& serial : ftdiSerials) {
        if (rc != history::kOk)
            break;
        SHistoryFilter filter;
        filter.ftdiSerial = QString::fromStdString(serial);
        std::vector<SHistoryEvent> events;
        rc = db.Events(filter, events);
        for (const SHistoryEvent& event : events)
            array.append(HistoryEventJson(event));
    }
    // The first failure ends the loop, but events gathered before it stay in the array beside the
    // note. A readable history without matching events gives an empty array and no note.
    if (rc != history::kOk)
        note = "history.json: " + GetErrorText(rc) + " (" + db.Detail().toStdString() + ")";
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}
