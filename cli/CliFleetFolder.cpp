#include "cli/CliFleetFolder.h"

#include <QJsonArray>
#include <map>

#include "bridge/CSimBridgeDriver.h"
#include "comm/ErrorSpace.h"
#include "device/CDeviceEx.h"
#include "device/CMainThreadQueue.h"
#include "device/SCoreContext.h"
#include "history/HistoryFields.h"
#include "update/UpdateList.h"

namespace {
// The update list a folder gives a model: a device of that bridge description that talks to
// nobody (a simulated bridge without fixtures, so the example folder is read too).
int FolderList(const std::string& description, const std::string& folder,
               const std::string& programSettingsFile, std::vector<SUpdateListEntry>& list) {
    CMainThreadQueue queue;
    SCoreContext context;
    context.queue = &queue;
    context.driver = std::make_shared<CSimBridgeDriver>();
    CDeviceEx probe(SKnownFixture{"", description}, context);
    probe.SetUpdateFolder(folder);
    const int rc = UpdateUpdateList(probe, programSettingsFile);
    list = probe.UpdateList();
    return rc;
}
}  // namespace

void CompareWithFolder(std::vector<SFleetRow>& rows, const std::string& folder,
                       const std::string& programSettingsFile, std::vector<std::string>& notes) {
    std::map<std::string, std::vector<SUpdateListEntry>> lists;
    for (SFleetRow& row : rows) {
        row.olderThanFolder.clear();
        const std::string description =
            row.lastSeen.value("ftdiDescription").toString().toStdString();
        auto known = lists.find(description);
        if (known == lists.end()) {
            std::vector<SUpdateListEntry> list;
            if (const int rc = FolderList(description, folder, programSettingsFile, list); rc != 0)
                notes.push_back("No update list for " + description + " in " + folder + ": " +
                                GetErrorText(rc) + ".");
            known = lists.emplace(description, std::move(list)).first;
        }
        for (const QJsonValue& component :
             row.lastSeen.value(history::field::kComponents).toArray()) {
            const int pgmId = component["pgmId"].toInt();
            for (SUpdateListEntry entry : known->second) {
                if (entry.pgmId != pgmId || entry.fileName.empty())
                    continue;
                const QJsonArray parts = component["versionParts"].toArray();
                for (int n = 0; n < 4 && n < parts.size(); ++n)
                    entry.installedVersion[n] = static_cast<uint16_t>(parts[n].toInt());
                // The same version of a later build is newer too, as the update page says.
                entry.installedDate = component["date"].toString().toStdString();
                entry.installedTime = component["time"].toString().toStdString();
                if (CompareVersions(entry) > 0)
                    row.olderThanFolder << QString::fromStdString(
                        entry.description + " " + VersionText(entry, EVersionSide::kInstalled) +
                        " < " + VersionText(entry, EVersionSide::kUpdate));
            }
        }
    }
}
