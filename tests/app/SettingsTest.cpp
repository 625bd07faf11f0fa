/*
 * Tests the user settings first through CUserSettingsFile alone, in temporary folders, then
 * through the window. Load() fills absent keys from its defaults and the folders it is given, and
 * each write changes one key on disk. The tests therefore alternate writes with a new Load(), or
 * read the file's text directly.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/CBrowseFolderDlg.h"
#include "settings/CIniFile.h"
#include "settings/UserSettings.h"
#include "tests/app/WindowFixture.h"

TEST(UserSettingsFile, EveryKeyHasItsDefaultAndFoldersEndWithASlash) {
    QTemporaryDir folder;
    CUserSettingsFile file(folder.path().toStdString());
    // No file exists yet, so all values are defaults. The folder is given without a slash and
    // comes back with one.
    const SUserSettings s = file.Load("/home/u/Documents");
    EXPECT_EQ(s.mainFormXPos, -1);
    EXPECT_EQ(s.mainFormYPos, -1);
    EXPECT_EQ(s.saveLogPath, "/home/u/Documents/");
    EXPECT_EQ(s.updatePath, "/home/u/Documents/");
    EXPECT_TRUE(s.expandNewDeviceNodes && s.jumpToNewDevices && s.changeGlobalUpdateFilesPath &&
                s.saveUpdateLog && s.saveSystemMessagesLog && s.displayUpdateWarningMessage);
    EXPECT_FALSE(s.preselectOptionalUpdates);

    EXPECT_EQ(s.systemMessagesLogKeepDays, 30);

    // UpdateLogPath follows SaveLogPath; the system messages stay in the state folder.
    ASSERT_TRUE(file.WriteString(userkey::kSaveLogPath, "/srv/logs"));
    // UpdateLogPath is not in the file yet, so it takes SaveLogPath's "/srv/logs" and gets its
    // slash.
    EXPECT_EQ(file.Load("/d", "/state/q").updateLogPath, "/srv/logs/");
    ASSERT_TRUE(file.WriteString(userkey::kUpdateLogPath, "/srv/update"));
    // Both other log paths are set by now, yet the system messages still go to the state folder
    // given to Load(). Only their own key, written next, moves them.
    EXPECT_EQ(file.Load("/d", "/state/q").systemMessagesLogPath, "/state/q/");
    ASSERT_TRUE(file.WriteString(userkey::kSystemMessagesLogPath, "/srv/messages"));
    EXPECT_EQ(file.Load("/d", "/state/q").systemMessagesLogPath, "/srv/messages/");

    // A count of days that is no number or out of range keeps the default.
    for (const auto& [given, taken] : std::vector<std::pair<const char*, int>>{
             {"7", 7}, {"0", 0}, {"-1", 30}, {"many", 30}, {"99999999999", 30}}) {
        // Each row overwrites the same key. Zero is a valid count, -1 is below the range, and
        // 99999999999 does not fit a 32-bit int, so the last two give 30.
        ASSERT_TRUE(file.WriteString(userkey::kSystemMessagesLogKeepDays, given));
        EXPECT_EQ(file.Load("/d").systemMessagesLogKeepDays, taken) << given;
    }
}

// The system messages default to $XDG_STATE_HOME/quantar-manager/, else ~/.local/state's.
TEST(UserSettingsFile, SystemMessagesDefaultToTheStateFolder) {
    // The environment belongs to the whole process, so both values are kept and put back at the
    // end. The checks between are EXPECTs, which do not leave the test early and skip that.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/u");
    qputenv("XDG_STATE_HOME", "/var/state/u");
    EXPECT_EQ(DefaultSystemMessagesFolder(), "/var/state/u/quantar-manager/");
    qputenv("XDG_STATE_HOME", "relative/state");  // to be ignored, as the XDG rule says
    EXPECT_EQ(DefaultSystemMessagesFolder(), "/home/u/.local/state/quantar-manager/");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultSystemMessagesFolder(), "/home/u/.local/state/quantar-manager/");
    qputenv("HOME", home);
    // A null value means the variable was not set, which differs from set but empty; it is then
    // removed again.
    if (state.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", state);
}

TEST(UserSettingsFile, AWriteReplacesTheFileWholeAndKeepsOtherEntries) {
    QTemporaryDir folder;
    QFile raw(folder.filePath("ZORuviziv.ini"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // Section and key are in lower case to show that the write below finds them whatever their
    // case. The value's comma and semicolon must survive as they are.
    raw.write("[Other]\nKeep=a,b;c\n[settings]\njumptonewdevices=1\n");
    // Closing flushes the bytes to disk before the settings file is read.
    raw.close();
    CUserSettingsFile file(folder.path().toStdString());
    file.Load("/d");
    ASSERT_TRUE(file.WriteBool(userkey::kJumpToNewDevices, false));
    ASSERT_TRUE(file.WriteInteger(userkey::kMainFormXPos, 120));
    CIniFile ini;
    // A separate reader takes the result from the disk, not from the memory of the object that
    // wrote it.
    ASSERT_TRUE(ini.Load(file.Path()));
    EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "a,b;c");
    // The default passed is the opposite of the expected value, so false can only come from the
    // file.
    EXPECT_FALSE(ini.ReadBool("Settings", "JumpToNewDevices", true));
    EXPECT_EQ(ini.ReadInteger("Settings", "MainFormXPos", -1), 120);
    // The key keeps its spelling; no second entry.
    EXPECT_EQ(ini.Text().find("JumpToNewDevices"), std::string::npos);
    // Nothing of the write is left beside the file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"ZORuviziv.ini"});
}

TEST(UserSettingsFile, AFolderThatCannotBeWrittenFailsWithAReason) {
    // The kernel lets no one create a folder in /proc, root included, so the write fails for every
    // user.
    CUserSettingsFile file("/proc/no-such-folder/");
    file.Load("/d");
    EXPECT_FALSE(file.WriteBool(userkey::kSaveUpdateLog, false));
    EXPECT_FALSE(file.LastError().empty());
}

TEST_F(WindowTest, SettingsAreWrittenOnAChangeAndOnClose) {
    Open();
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    EXPECT_EQ(Find<QLabel>("lblHeader")->text(), "Quantar Manager - Program Settings");
    auto* jump = Find<QCheckBox>("chkSettingsJumpToNewDevices");
    EXPECT_TRUE(jump->isChecked());
    // The click alone has to write the file; the window is still open when the text is checked.
    jump->click();
    EXPECT_TRUE(SettingsFileText().contains("JumpToNewDevices=0\n"));
    EXPECT_FALSE(window->Settings().jumpToNewDevices);

    QDir().mkpath(folder.filePath("updates"));
    // Sets the answer of the next folder dialog in advance, so the click below does not wait for a
    // user.
    CBrowseFolderDlg::SetNextChoice(folder.filePath("updates"));
    Find<QPushButton>("cmdSettingsBrowseUpdatePath")->click();
    EXPECT_TRUE(SettingsFileText().contains("UpdatePath=" + folder.filePath("updates") + "\n"));
    // The file holds the path as chosen, without a slash, while the settings in memory have it
    // added.
    EXPECT_EQ(window->Settings().updatePath, folder.filePath("updates").toStdString() + "/");
    // A cancelled dialog changes nothing.
    CBrowseFolderDlg::SetNextChoice("");
    Find<QPushButton>("cmdSettingsBrowseUpdatePath")->click();
    EXPECT_EQ(window->Settings().updatePath, folder.filePath("updates").toStdString() + "/");
    // Fixtures connected from now on get the new folder.
    sim->Plug(CurrentFixture());
    // The fixture appears in the list some time after it is plugged, hence the wait of up to 10
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Devices().size() == 1; }, 10000));
    EXPECT_EQ(window->Devices().front()->UpdateFolder(), window->Settings().updatePath);

    // isHidden() asks for the panel's own state; isVisible() would also be false if just a parent
    // were hidden.
    EXPECT_TRUE(Find<QWidget>("pnlSettingsChangeSerialsLogPath")->isHidden());
    window->move(40, 30);
    window->close();
    // Only the key is checked, as a window system may place the window elsewhere than move()
    // asked.
    EXPECT_TRUE(SettingsFileText().contains("MainFormXPos="));
    EXPECT_TRUE(Logged("Exit program."));
}
