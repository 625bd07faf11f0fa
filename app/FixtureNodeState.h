#pragma once

#include <QString>
#include <string>

// What a fixture's node says about the fixture beside its name, short enough to take in at a
// glance down a tree of many fixtures.
enum class EUpdateOutcome { kNone, kUpdated, kOptionalFailed, kFailed, kCancelled };

struct SFixtureNodeState {
    bool updating = false;
    int permille = 0;      // of the whole update, 0 to 1000
    bool busy = false;     // any other job or check
    std::string activity;  // the device's activity text while busy
    bool readFailed = false;
    EUpdateOutcome update = EUpdateOutcome::kNone;
    bool inMainProgram = true;
    bool mainProgramMissing = false;
};

// "updating 42 %", "reading", "ready", "update failed, no main program: update it", ...
QString FixtureStateText(const SFixtureNodeState& state);
// Whether the device's activity text is that of an update, as it reads from the update's
// start on, before the update's thread is there.
bool IsUpdateActivity(const std::string& activity);
// A state that needs the technician: drawn so it stands out.
bool FixtureStateIsFault(const SFixtureNodeState& state);
