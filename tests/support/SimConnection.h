#pragma once

#include <memory>
#include <string>

#include "bridge/CSimBridgeDriver.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "sim/CSimFixture.h"
#include "sim/SSimScenario.h"
#include "tests/support/SimProtocolCheck.h"

// One simulated fixture behind the sim driver with an open protocol object on it, as a device
// would set it up. Pause 0 keeps tests quick; a test that needs the real pause sets it.
struct SSimConnection {
    explicit SSimConnection(const SSimScenario& scenario);

    CSimProtocolCheck protocolCheck;  // first: it ends after the connection
    std::shared_ptr<CSimBridgeDriver> driver = std::make_shared<CSimBridgeDriver>();
    std::shared_ptr<CSimFixture> fixture;
    CKVCommInterfaceFTDI* port = nullptr;  // owned by comm
    std::unique_ptr<CKVCommKV1000> comm;
};

// The built-in scenario of that name; fails the test when it does not load.
SSimScenario BuiltInScenario(const char* name);
