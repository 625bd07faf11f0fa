#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CoreFixture.h"

namespace {
struct SRead {
    int rc = 0;
    std::string calibrationDate;
    bool panelPresent = false;
    std::vector<STelegram> wire;  // what the fixture got
    std::string trace;
};

// Reads the fixture whole, with this pause after each exchange.
SRead ReadWith(const SSimScenario& s, uint32_t pauseMs) {
    SCoreFixture core;
    auto fixture = core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    QTemporaryDir folder;
    bool wasOpen = false;
    EXPECT_EQ(device->Open(wasOpen), err::kSuccess);
    CKVCommInterface& port = device->Protocol()->Interface();
    port.SetPause(pauseMs);
    port.Trace().SetFileName(folder.filePath("trace.txt").toStdString());
    port.Trace().SetOn(true);
    SRead read;
    read.rc = device->CDevice::ReadDeviceData();
    read.calibrationDate = device->CalibrationDateText();
    read.panelPresent = device->ControlPanelPresent();
    read.wire = fixture->ReceivedTelegrams();
    device->Close(false);
    port.Trace().SetOn(false);
    QFile trace(folder.filePath("trace.txt"));
    trace.open(QIODevice::ReadOnly);
    read.trace = trace.readAll().toStdString();
    return read;
}
}  // namespace

// The panel's answer at 400 ms used to be read as the answer to the calibration date. With a
// pause of 200 ms it comes 100 ms after the probe gave up and 100 ms before the next request;
// with 30 ms it comes while the calibration date's request waits, just before its answer.
TEST(LateAnswer, AControlPanelAnswerAfterItsTimeOutIsDroppedAndTraced) {
    const SSimScenario onTime = CurrentFixture();
    SSimScenario late = onTime;
    late.faults.controlPanelDelayMs = 400;  // the probe waits 300 ms

    const SRead expected = ReadWith(onTime, 0);
    ASSERT_EQ(expected.rc, err::kSuccess);
    ASSERT_TRUE(expected.panelPresent);
    for (const uint32_t pauseMs : {200u, 30u}) {
        SCOPED_TRACE("pause " + std::to_string(pauseMs) + " ms");
        const SRead read = ReadWith(late, pauseMs);
        EXPECT_EQ(read.rc, err::kSuccess);
        EXPECT_EQ(read.calibrationDate, expected.calibrationDate);
        EXPECT_FALSE(read.panelPresent) << "it did not answer in time";

        // Not a byte more or less on the wire.
        ASSERT_EQ(read.wire.size(), expected.wire.size());
        for (std::size_t i = 0; i < read.wire.size(); ++i)
            EXPECT_EQ(read.wire[i].bytes, expected.wire[i].bytes) << i;

        // The dropped answer is the panel's versions answer (0x42 on node 0xFC), traced once.
        EXPECT_EQ(expected.trace.find("Drp:"), std::string::npos);
        const auto drop = read.trace.find("  Drp: ");
        ASSERT_NE(drop, std::string::npos) << read.trace;
        EXPECT_EQ(drop, read.trace.rfind("  Drp: "));
        const std::string line = read.trace.substr(drop, read.trace.find('\n', drop) - drop);
        EXPECT_NE(line.find("unasked bytes    D: 21 42 09 FC"), std::string::npos) << line;
    }
}
