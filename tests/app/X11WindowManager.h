#pragma once

#include <QString>

// Why the run has no window manager; empty when openbox runs on the run's X server.
const QString& WindowManagerMissing();
