#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/CTtyBridgeDriver.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"

// The protocol over the FTDI port over the tty driver, with one explicit port, as a device
// sets it up. The driver's log lines are kept for the test.
struct STtyConnection {
    STtyConnection(const std::string& path, const std::string& serial,
                   const std::string& description = "Quantar QL-Wash");

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<CTtyBridgeDriver> driver;
    CKVCommInterfaceFTDI* port = nullptr;  // owned by comm
    std::unique_ptr<CKVCommKV1000> comm;
};
