/*
 * Builds the connection from the bottom up, driver, then port, then protocol, without opening it;
 * the port's raw pointer is taken before ownership moves into comm and is valid as long as comm
 * lives.
 */
#include "tests/bridge/TtyConnection.h"

STtyConnection::STtyConnection(const std::string& path, const std::string& serial,
                               const std::string& description) {
    STtyDriverOptions options;
    options.ports.push_back({path, serial, description});
    options.scanSysfs = false;  // real ttyUSB ports of the test machine stay out of it
    // The callback holds its own share of the list, so a driver that outlives this struct still
    // has a valid list to log to.
    options.log = [lines = log](const std::string& line) { lines->push_back(line); };
    driver = std::make_shared<CTtyBridgeDriver>(options);
    auto ownedPort = std::make_unique<CKVCommInterfaceFTDI>(driver);
    port = ownedPort.get();
    port->SetPortName(serial);
    comm = std::make_unique<CKVCommKV1000>(std::move(ownedPort));
}
