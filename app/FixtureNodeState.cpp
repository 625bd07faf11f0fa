#include "app/FixtureNodeState.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
QString Tr(const char* text) {
    return QCoreApplication::translate("FixtureNodeState", text);
}

bool StartsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

// The jobs that read the fixture, as the device names them; a version check reads too.
bool IsRead(const std::string& activity) {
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
        return Tr("updating %1 %").arg(std::clamp(state.permille, 0, 1000) / 10);
    if (state.busy)
        return IsRead(state.activity) ? Tr("reading") : Tr("busy");
    QStringList parts;
    switch (state.update) {
        case EUpdateOutcome::kNone:
            break;
        case EUpdateOutcome::kUpdated:
            parts << Tr("updated");
            break;
        case EUpdateOutcome::kOptionalFailed:
            parts << Tr("updated, optional component failed");
            break;
        case EUpdateOutcome::kFailed:
            parts << Tr("update failed");
            break;
        case EUpdateOutcome::kCancelled:
            parts << Tr("update cancelled");
            break;
    }
    if (state.readFailed)
        parts << Tr("read failed");
    if (state.mainProgramMissing)
        parts << Tr("no main program: update it");
    else if (!state.inMainProgram)
        parts << Tr("in bootloader");
    if (parts.isEmpty())
        return Tr("ready");
    return parts.join(", ");
}

bool FixtureStateIsFault(const SFixtureNodeState& state) {
    if (state.updating || state.busy)
        return false;
    return state.readFailed || state.mainProgramMissing ||
           state.update == EUpdateOutcome::kFailed || state.update == EUpdateOutcome::kCancelled;
}
