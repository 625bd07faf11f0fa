/*
 * Keeps the example update files away from real fixtures: a marker file identifies the folder, the
 * driver's type identifies the simulation, and ExampleUpdatesRefusal turns the two into a message
 * or an empty string.
 */
#include "update/ExampleUpdates.h"

#include <QFileInfo>

#include "bridge/CSimBridgeDriver.h"

bool HoldsExampleUpdates(const std::string& folder) {
    std::string path = folder.empty() ? "./" : folder;
    if (path.back() != '/')
        path += '/';
    return QFileInfo::exists(QString::fromStdString(path + kExampleUpdatesMarker));
}

bool SimulatedBridges(const CBridgeDriver* driver) {
    // A null driver casts to null and counts as not simulated, so the refusal still applies.
    return dynamic_cast<const CSimBridgeDriver*>(driver) != nullptr;
}

std::string ExampleUpdatesRefusal(const std::string& folder, const CBridgeDriver* driver) {
    if (SimulatedBridges(driver) || !HoldsExampleUpdates(folder))
        return {};
    return "The update files folder " + folder +
           " holds the example updates for simulated fixtures (it carries " +
           kExampleUpdatesMarker +
           "): their images are filler bytes, not firmware, and are never written to a real "
           "fixture. Choose the folder of the real update files.";
}
