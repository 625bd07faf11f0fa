#pragma once

#include <cstdint>

// Milliseconds since the system started, like the tick count that trace lines carry.
uint64_t SystemTickCountMs();
