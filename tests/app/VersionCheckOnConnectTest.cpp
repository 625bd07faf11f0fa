#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"

// A fixture whose main program tells its versions is checked as soon as it is on the tree.
TEST_F(WindowTest, ConnectingChecksTheInstalledVersionsWhenTheMainProgramCanTell) {
    Open();
    const QString updates = QString::fromStdString(window->Settings().updatePath);
    ASSERT_TRUE(QDir().mkpath(updates));
    WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
    WriteBytes(updates + "main.hey", UpdateFileBytes({pgm::kMainProgram, {1, 75, 0, 0}}));

    SSimScenario tooOld = CurrentFixture();
    tooOld.ftdiSerial = "QTEST065";
    tooOld.serials[0] = "F-1065";
    tooOld.mainProgram = {true, 1, 65, 9, 0, "Jun  5 2020", "11:11:11"};
    sim->Plug(tooOld);
    sim->Plug(CurrentFixture());
    ASSERT_NE(WaitForNode("QL-Wash (F-1001)"), nullptr);
    ASSERT_NE(WaitForNode("QL-Wash (F-1065)"), nullptr);
    EXPECT_TRUE(Logged("Check installed firmware versions of QL-Wash (F-1001)."));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto& device : window->Devices())
                if (device->IsBusy())
                    return false;
            return true;
        },
        20000));
    EXPECT_FALSE(Logged("Check installed firmware versions of QL-Wash (F-1065)."));
    EXPECT_FALSE(LogText().contains("failed"));

    for (auto& device : window->Devices()) {
        if (device->DeviceName() != "QL-Wash (F-1001)")
            continue;
        ASSERT_EQ(device->UpdateList().size(), 1u);
        const SUpdateListEntry& main = device->UpdateList()[0];
        EXPECT_EQ(main.installedState, SUpdateListEntry::EInstalledState::kInstalled);
        EXPECT_EQ(main.installedVersion, (std::array<uint16_t, 4>{1, 74, 2, 0}));
        EXPECT_EQ(main.installedDate, "Mar 14 2025");
    }
}
