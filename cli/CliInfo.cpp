/*
 * Lists the USB bridges, or opens each chosen fixture and prints what it tells of itself.
 * PrintFixtureInfo picks the bridges by serial and hands each to PrintOne, which sets up a port,
 * wraps it in the protocol object and reads step by step. The functions return error codes for the
 * caller to turn into an exit status.
 */
#include "CliInfo.h"

#include <cstdio>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "comm/CommErrors.h"
#include "support/ProgramIds.h"

namespace {
std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// The high byte is the major version and the low byte the minor one, padded to two digits: 0x0105
// gives "1.05".
std::string BootloaderVersion(uint16_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", word >> 8, word & 0xFF);
    return text;
}

int PrintOne(const std::shared_ptr<CBridgeDriver>& driver, const SBridgeDeviceInfo& node,
             const SCliTraceOptions& trace, std::ostream& out) {
    // All port settings and the trace are made before the port is moved into comm, since the
    // pointer is empty afterwards. The trace is on before Open, so it covers the opening too.
    auto port = std::make_unique<CKVCommInterfaceFTDI>(driver);
    port->SetPortParameters(CKVCommInterfaceFTDI::kDefaultBaudRate, bridge::kWordLength8,
                            bridge::kParityNone, bridge::kStopBits1);
    port->SetTimeout(500);
    port->SetPortName(node.serial);
    if (!trace.fileName.empty()) {
        port->Trace().SetFileName(trace.fileName);
        port->Trace().SetOn(true);
    }
    CKVCommKV1000 comm(std::move(port));
    out << node.description << " (FTDI serial " << node.serial << ")\n";
    int rc = comm.Open();
    uint16_t running = 0;
    if (rc == err::kSuccess)
        rc = comm.ReadRunningPgmId(telegram::kNodeController, running);
    if (rc != err::kSuccess) {
        out << "  Error " << rc << ": " << comm.ErrorText(rc) << "\n";
        return rc;
    }
    out << "  Running program: " << Hex4(running) << "\n";
    // With another program running, the id is all that is printed and the result is still success;
    // the reads below are not tried.
    if (running != pgm::kMainProgram)
        return err::kSuccess;

    // These three texts are optional: a failed read just leaves its line out. Only the version
    // read below decides the result.
    std::string text;
    if (comm.ReadDescription(text) == err::kSuccess)
        out << "  Type: " << text << "\n";
    if (comm.ReadManufacturer(text) == err::kSuccess)
        out << "  Manufacturer: " << text << "\n";
    if (comm.ReadSerialNumber(CKVComm::kSerialFixture, text) == err::kSuccess)
        out << "  Serial Number: " << text << "\n";
    SVersionAnswer versions;
    rc = comm.ReadVersions(telegram::kNodeController, versions);
    if (rc == err::kSuccess) {
        char line[96];
        std::snprintf(line, sizeof line, "  Firmware Version: %d.%02d.%02d  (PrBL: %s, SeBL: %s)\n",
                      versions.mainMajor, versions.mainMinor, versions.mainBuild,
                      BootloaderVersion(versions.primaryBootloader).c_str(),
                      BootloaderVersion(versions.secondaryBootloader).c_str());
        out << "  Hardware Version: " << versions.hardware << "\n" << line;
    } else {
        out << "  Error " << rc << ": " << comm.ErrorText(rc) << "\n";
    }
    return rc;
}
}  // namespace

int PrintBridgeList(CBridgeDriver& driver, std::ostream& out) {
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    // The list has to be created before it can be fetched, and each step has its own error code.
    if (driver.CreateDeviceInfoList(count) != bridge::kOk)
        return err::kFtdiCreateListFailed;
    if (driver.GetDeviceInfoList(nodes) != bridge::kOk)
        return err::kFtdiGetListFailed;
    for (const auto& node : nodes) {
        out << node.serial << "  " << node.description
            << ((node.flags & bridge::kFlagOpened) ? "  (open)" : "") << "\n";
    }
    return err::kSuccess;
}

int PrintFixtureInfo(const std::shared_ptr<CBridgeDriver>& driver, const std::string& serial,
                     const SCliTraceOptions& trace, std::ostream& out, std::ostream& errors) {
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    if (driver->CreateDeviceInfoList(count) != bridge::kOk ||
        driver->GetDeviceInfoList(nodes) != bridge::kOk) {
        errors << "Cannot list the USB bridges.\n";
        return err::kFtdiGetListFailed;
    }
    // Keeps the first failure while the loop goes on to the remaining fixtures: results of
    // success, 5 and 7 give 5.
    int result = err::kSuccess;
    bool found = false;
    for (const auto& node : nodes) {
        if (!serial.empty() && node.serial != serial)
            continue;
        found = true;
        const int rc = PrintOne(driver, node, trace, out);
        if (result == err::kSuccess)
            result = rc;
    }
    // Reached when nothing is connected or no serial matches; the message tells the two cases
    // apart by whether a serial was asked for.
    if (!found) {
        errors << (serial.empty() ? std::string("No fixture connected.")
                                  : "No fixture with FTDI serial '" + serial + "'.")
               << "\n";
        return err::kCommon;
    }
    return result;
}
