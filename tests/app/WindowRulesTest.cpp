#include <QCheckBox>
#include <QDir>
#include <QHelpEvent>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include "app/ToolTipTimes.h"
#include "tests/app/WindowFixture.h"

class WindowRulesTest : public WindowTest {
  protected:
    // The user settings file as the window finds it at start.
    void WriteSettings(const QString& entries) {
        ASSERT_TRUE(QDir().mkpath(folder.filePath("settings")));
        QFile file(folder.filePath("settings/ZORuviziv.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("[Settings]\n" + entries).toUtf8());
    }
};

TEST_F(WindowRulesTest, TheStoredPositionIsKeptOnTheScreen) {
    EnsureApplication();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        int x, y;
        const char* rule;
    } cases[] = {
        {30, 40, "as stored"},
        {-20, 40, "negative x to 0"},
        {30, -5, "negative y to 0"},
        {area.width() + 50, 40, "beyond the right edge"},
        {30, area.height() + 9, "below the bottom"},
        {-1, -1, "both negative: centred"},
    };
    for (const auto& c : cases) {
        WriteSettings(QString("MainFormXPos=%1\nMainFormYPos=%2\n").arg(c.x).arg(c.y));
        window = std::make_unique<TfrmMain>(Options());
        const QSize size = window->size();
        // The whole window on the screen where it fits, else its left or top edge.
        QPoint expected(std::max(0, std::min(std::max(c.x, 0), area.width() - size.width())),
                        std::max(0, std::min(std::max(c.y, 0), area.height() - size.height())));
        if (c.x < 0 && c.y < 0)
            expected = area.center() - QPoint(size.width() / 2, size.height() / 2);
        EXPECT_EQ(window->pos(), expected) << c.rule;
        window.reset();
    }
}

TEST_F(WindowRulesTest, AFailedSettingsWriteIsShownAndLogged) {
    // A folder where the file should be, once it was read: no one can write it, not even root.
    WriteSettings("JumpToNewDevices=1\n");
    Open();
    ASSERT_TRUE(QFile::remove(folder.filePath("settings/ZORuviziv.ini")));
    ASSERT_TRUE(QDir().mkpath(folder.filePath("settings/ZORuviziv.ini")));
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    CMessageBox::ClearAnswered();
    Find<QCheckBox>("chkSettingsJumpToNewDevices")->click();
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    const SQuestion& box = CMessageBox::Answered()[0];
    const QString path = folder.filePath("settings/ZORuviziv.ini");
    EXPECT_TRUE(QString::fromStdString(box.text).startsWith("Could not write the settings file " +
                                                            path + ": "))
        << box.text;
    EXPECT_EQ(box.icon, SQuestion::kWarning);
    EXPECT_TRUE(LogText().contains(QString::fromStdString(box.text)));
}

TEST_F(WindowRulesTest, ASystemMessagesFolderThatCannotBeCreatedSwitchesFileLoggingOff) {
    // Below a plain file no folder can be made.
    QFile plain(folder.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString logs = folder.filePath("plain/logs/");
    WriteSettings("SystemMessagesLogPath=" + logs + "\nSaveSystemMessagesLog=1\n");
    Open();
    window->Log().Add(std::string("after the start"));
    EXPECT_FALSE(window->SystemMessagesLog().On());
    EXPECT_TRUE(Logged("Could not create path " + logs));
    ASSERT_FALSE(CMessageBox::Answered().empty());
    EXPECT_EQ(CMessageBox::Answered().back().text, ("Could not create path " + logs).toStdString());
    EXPECT_FALSE(LogText().contains("Log System Messages to"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("plain/logs")));
}

TEST_F(WindowRulesTest, ToolTipsWakeUpAfterASecondAndShowForTheirDisplayTime) {
    Open();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kToolTipWakeUpMs);
    auto* box = Find<QCheckBox>("chkSettingsJumpToNewDevices");
    box->setToolTip("Select a new fixture in the tree");
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &help);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), "Select a new fixture in the tree");
    QToolTip::hideText();
}
