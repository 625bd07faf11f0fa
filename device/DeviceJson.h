#pragma once

#include <QJsonObject>

#include "device/CDevice.h"

// What `info --json` prints for a fixture: its identity, versions and capabilities as the
// device last read them. Both front ends use it (the window for its support bundle).
QJsonObject InfoJson(const CDevice& device);
