/*
 * Plugs a scenario's fixture into the sim driver and opens a protocol object on the port named by
 * its serial.
 */
#include "SimConnection.h"

#include <gtest/gtest.h>

SSimConnection::SSimConnection(const SSimScenario& scenario) {
    fixture = driver->Plug(scenario);
    auto ownedPort = std::make_unique<CKVCommInterfaceFTDI>(driver);
    // Taken before the move below, which leaves ownedPort null.
    port = ownedPort.get();
    port->SetPause(0);
    port->SetPortName(scenario.ftdiSerial);
    comm = std::make_unique<CKVCommKV1000>(std::move(ownedPort));
    EXPECT_EQ(comm->Open(), 0);
}

SSimScenario BuiltInScenario(const char* name) {
    SSimScenario scenario;
    std::string error;
    EXPECT_TRUE(LoadBuiltInSimScenario(name, scenario, error)) << error;
    return scenario;
}
