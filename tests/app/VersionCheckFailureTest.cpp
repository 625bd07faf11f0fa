#include <QTextCursor>

#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"

// The fixture's init read passes, but its main program refuses the version information
// request: the check on connect reports the failure as a red bold line and a warning box.
TEST_F(WindowTest, FailedVersionCheckOnConnectIsLoggedAndShownInAWarningBox) {
    Open();
    const QString updates = QString::fromStdString(window->Settings().updatePath);
    ASSERT_TRUE(QDir().mkpath(updates));
    WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
    WriteBytes(updates + "main.hey", UpdateFileBytes({pgm::kMainProgram, {1, 75, 0, 0}}));

    SSimScenario refusing = CurrentFixture();
    refusing.faults.unknownCommands = {cmd::kVersionInfo};
    sim->Plug(refusing);
    ASSERT_NE(WaitForNode("QL-Wash (F-1001)"), nullptr);
    const QString failed =
        "Check installed firmware versions of QL-Wash (F-1001) failed! Error -30: Unknown "
        "command (not supported by firmware submodule).";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged(failed); }, 20000)) << LogText().toStdString();
    EXPECT_TRUE(Logged("Connected: QL-Wash (F-1001)."));
    EXPECT_TRUE(Logged("Check installed firmware versions of QL-Wash (F-1001)."));

    auto* log = Find<QPlainTextEdit>("redtLog");
    QTextCursor cursor(log->document());
    cursor.setPosition(log->toPlainText().indexOf(failed) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_GE(cursor.charFormat().fontWeight(), QFont::Bold);

    const auto& boxes = CMessageBox::Answered();
    const auto box = std::find_if(boxes.begin(), boxes.end(), [](const SQuestion& q) {
        return q.caption == "Check firmware versions";
    });
    ASSERT_NE(box, boxes.end());
    EXPECT_EQ(box->text, failed.toStdString());
    EXPECT_EQ(box->icon, SQuestion::kWarning);

    // The entry the check did not come to keeps no installed version.
    ASSERT_EQ(window->Devices().size(), 1u);
    const CDeviceEx& device = *window->Devices()[0];
    EXPECT_FALSE(device.IsBusy());
    ASSERT_EQ(device.UpdateList().size(), 1u);
    EXPECT_EQ(device.UpdateList()[0].installedState, SUpdateListEntry::EInstalledState::kUnknown);
    EXPECT_EQ(device.UpdateList()[0].installedVersion, (std::array<uint16_t, 4>{}));
}
