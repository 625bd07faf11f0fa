/*
 * Turns a fixture's state into the short text of its node and decides whether it is a fault. A
 * running update hides everything else, and any other job hides the outcome of earlier ones. An
 * idle fixture lists its last update, a failed read and a missing or inactive main program, or
 * "ready" when there is nothing to tell.
 */
#include "app/FixtureNodeState.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
bool StartsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

// The jobs that read the fixture, as the device names them; a version check reads too.
bool IsRead(const std::string& activity) {
    // A busy fixture without a named activity counts as reading. The blank in "Read " keeps longer
    // words such as "Ready" out.
    return activity.empty() || StartsWith(activity, "Init device") ||
           StartsWith(activity, "Read ") || StartsWith(activity, "Reconnect") ||
           StartsWith(activity, "Check firmware versions");
}
}  // namespace

bool IsUpdateActivity(const std::string& activity) {
    return StartsWith(activity, "Start firmware update") ||
           StartsWith(activity, "Firmware update in progress");
}

QString FixtureStateText(const SFixtureNodeState& state) {
    if (state.updating)
        return QCoreApplication::translate("FixtureNodeState", "updating %1 %")
            .arg(std::clamp(state.permille, 0, 1000) / 10);
    if (state.busy)
        return IsRead(state.activity) ? QCoreApplication::translate("FixtureNodeState", "reading")
                                      : QCoreApplication::translate("FixtureNodeState", "busy");
    QStringList parts;
    switch (state.update) {
        case EUpdateOutcome::kNone:
            break;
        case EUpdateOutcome::kUpdated:
            parts << QCoreApplication::translate("FixtureNodeState", "updated");
            break;
        case EUpdateOutcome::kOptionalFailed:
            parts << QCoreApplication::translate("FixtureNodeState",
                                                 "updated, optional component failed");
            break;
        case EUpdateOutcome::kFailed:
            parts << QCoreApplication::translate("FixtureNodeState", "update failed");
            break;
        case EUpdateOutcome::kCancelled:
            parts << QCoreApplication::translate("FixtureNodeState", "update cancelled");
            break;
    }
    if (state.readFailed)
        parts << QCoreApplication::translate("FixtureNodeState", "read failed");
    // A missing main program replaces "in bootloader", so the two never appear together. A failed
    // update with the bootloader running gives "update failed, in bootloader".
    if (state.mainProgramMissing)
        parts << QCoreApplication::translate("FixtureNodeState", "no main program: update it");
    else if (!state.inMainProgram)
        parts << QCoreApplication::translate("FixtureNodeState", "in bootloader");
    if (parts.isEmpty())
        return QCoreApplication::translate("FixtureNodeState", "ready");
    return parts.join(", ");
}

// A failed optional component or a running bootloader is no fault by itself, and a working fixture
// is not judged until its job ends.
bool FixtureStateIsFault(const SFixtureNodeState& state) {
    if (state.updating || state.busy)
        return false;
    return state.readFailed || state.mainProgramMissing ||
           state.update == EUpdateOutcome::kFailed || state.update == EUpdateOutcome::kCancelled;
}
