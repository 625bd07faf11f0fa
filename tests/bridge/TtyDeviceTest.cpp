// The whole road of a fixture through the kernel: quantar-sim on a pseudo-terminal, the tty
// driver, the monitor that finds it and the device that reads it.
#include <gtest/gtest.h>

#include "bridge/CTtyBridgeDriver.h"
#include "device/CThreadDeviceMonitor.h"
#include "tests/support/CPtySimProcess.h"
#include "tests/support/CoreFixture.h"
#include "wire/ProgramIds.h"

// Lets the monitor discover a simulated fixture by its description and checks that the device
// built from the find reads its data and keeps a written setting. The monitor's connect event
// creates the device and starts its init job. The test waits for that job and stops the monitor
// before it touches the device, so the two do not work on it at the same time.
TEST(TtyDevice, MonitorFindsTheFixtureAndTheDeviceReadsItWhole) {
    CPtySimProcess sim({"--scenario", "current"});
    ASSERT_TRUE(sim.Started());
    SCoreFixture core;
    STtyDriverOptions options;
    options.ports.push_back({sim.Path(), "QW25030001", "Quantar QL-Wash"});
    options.scanSysfs = false;
    options.log = [](const std::string&) {};
    // Must be set before the monitor and the device are made, as both get the driver through this
    // context.
    core.context.driver = std::make_shared<CTtyBridgeDriver>(options);

    std::unique_ptr<CDeviceEx> device;
    core.events.onConnected = [&](const SKnownFixture& entry) {
        device = std::make_unique<CDeviceEx>(entry, core.context);
        device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
    };
    CThreadDeviceMonitor monitor(core.context, {"Quantar QL-Wash"}, {20, 20, 4000});
    monitor.Start();
    ASSERT_TRUE(core.WaitForJobs(1));
    monitor.Stop();

    EXPECT_EQ(core.events.jobsDone[0].result, 0);
    EXPECT_EQ(device->DeviceName(), "QL-Wash (QLW-250314-0001)");
    EXPECT_EQ(device->MainVersionText(), "1.74.05");
    EXPECT_EQ(device->RunningPgmId(), pgm::kMainProgram);
    EXPECT_TRUE(device->ControlPanelPresent());
    EXPECT_EQ(device->SerialNumber(ESerial::kFan), "FAN-24-310077");
    EXPECT_EQ(device->DMXModes().size(), 4u);
    EXPECT_EQ(device->FanModes().size(), 3u);

    device->SetDMXAddress(222);
    ASSERT_EQ(device->WriteDMXSettings(), 0);
    // Overwrites the local copy, so that the 222 expected after the read can come only from the
    // fixture.
    device->SetDMXAddress(1);
    ASSERT_EQ(device->ReadDMXSettings(), 0);
    EXPECT_EQ(device->DMXAddress(), 222);
    device.reset();
}
