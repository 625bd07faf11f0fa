#include <QComboBox>
#include <QLineEdit>

#include "app/Beep.h"
#include "bridge/CTtyBridgeDriver.h"
#include "main/WindowStart.h"
#include "tests/app/WindowFixture.h"

namespace {
// The window's start as quantar-manager makes it: its command line, then the bridge settings
// saved in the user settings folder of the test.
class BridgeSettingsTest : public WindowTest {
  protected:
    void Save(const std::string& driver, const std::string& ports) {
        CUserSettingsFile file(folder.filePath("settings/").toStdString());
        ASSERT_TRUE(QDir().mkpath(folder.filePath("settings")));
        ASSERT_TRUE(file.WriteString(userkey::kBridgeDriver, driver));
        ASSERT_TRUE(file.WriteString(userkey::kTtyPorts, ports));
    }
    std::shared_ptr<CBridgeDriver> Start(std::vector<const char*> args, std::string& note) {
        args.insert(args.begin(), "quantar-manager");
        SWindowStart start;
        EXPECT_EQ(ParseWindowCommandLine(static_cast<int>(args.size()), args.data(), start), -1);
        const SUserSettings saved =
            CUserSettingsFile(folder.filePath("settings/").toStdString()).Load({});
        std::string error;
        auto driver = MakeWindowBridgeDriver(start, saved, note, error);
        EXPECT_TRUE(error.empty()) << error;
        return driver;
    }
};
}  // namespace

// A saved sim driver is taken at start: the window says so and finds the built-in fixtures.
TEST_F(BridgeSettingsTest, SavedDriverIsTakenAtStartAndNamedInTheSystemMessages) {
    Save("sim", "");
    SWindowOptions options = Options();
    options.driver = Start({}, options.driverNote);
    ASSERT_TRUE(std::dynamic_pointer_cast<CSimBridgeDriver>(options.driver));
    EXPECT_EQ(options.driverNote, "Simulated fixtures (bridge settings of Program Settings)");
    Open(options);
    EXPECT_TRUE(Logged(QString::fromStdString(options.driverNote)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Tree()->topLevelItemCount() > 1; }, 20000));
}

TEST_F(BridgeSettingsTest, CommandLineBridgeOptionsWinOverTheSavedOnes) {
    struct SCase {
        std::vector<const char*> args;
        std::string savedDriver, savedPorts;
        bool simulated;
        std::string note;  // the whole note, or its start when it ends in "..."
    };
    const SCase cases[] = {
        {{},
         "tty",
         "/dev/pts/77,QX77,Bench",
         false,
         "Bridge driver: tty (the ports given with the setting TtyPorts and the kernel's ttyUSB "
         "ports) (bridge settings of Program Settings)"},
        {{"--simulate"}, "tty", "/dev/pts/77", true, "Simulated fixtures"},
        {{"--driver", "tty"},
         "sim",
         "/dev/pts/77",
         false,
         "Bridge driver: tty (the kernel's ttyUSB ports)"},
        {{"--tty", "/dev/pts/5"},
         "sim",
         "",
         false,
         "Bridge driver: tty (the ports given with --tty and the kernel's ttyUSB ports)"},
        // Saved values that are no choice are left out and said; the window still starts.
        {{},
         "tty",
         ",QX1;/dev/pts/9",
         false,
         "Bridge driver: tty (the ports given with the setting TtyPorts and the kernel's ttyUSB "
         "ports) (bridge settings of Program Settings) Saved tty port ',QX1' left out: expected "
         "PATH[,SERIAL[,DESCRIPTION]], a serial of at most 15 and a description of at most 63 "
         "characters."},
        // A serial no bridge can hold would keep the window from starting, were it taken.
        {{},
         "tty",
         "/dev/pts/9,SERIAL-OF-SIXTEEN",
         false,
         "Bridge driver: tty (the kernel's ttyUSB ports) (bridge settings of Program Settings) "
         "Saved tty port "
         "'/dev/pts/9,SERIAL-OF-SIXTEEN' left out: expected PATH[,SERIAL[,DESCRIPTION]], a serial "
         "of at most 15 and a description of at most 63 characters."},
        {{}, "sim", "/dev/pts/9", true, "Simulated fixtures (bridge settings of Program Settings)"},
    };
    for (const SCase& c : cases) {
        Save(c.savedDriver, c.savedPorts);
        std::string note;
        auto driver = Start(c.args, note);
        ASSERT_TRUE(driver) << c.note;
        EXPECT_EQ(std::dynamic_pointer_cast<CSimBridgeDriver>(driver) != nullptr, c.simulated)
            << c.note;
        EXPECT_EQ(std::dynamic_pointer_cast<CTtyBridgeDriver>(driver) != nullptr, !c.simulated)
            << c.note;
        EXPECT_EQ(note, c.note);
    }
}

TEST_F(BridgeSettingsTest, UnknownSavedDriverFallsBackToAutoAndSaysSo) {
    Save("usb-magic", "");
    std::string note;
    ASSERT_TRUE(Start({}, note));
    EXPECT_NE(note.find("Saved bridge driver 'usb-magic' is unknown: auto."), std::string::npos)
        << note;
}

// The page writes both keys at once, refuses a port list with an entry without a path, and
// the next start shows what was saved.
TEST_F(BridgeSettingsTest, SettingsPageWritesTheBridgeKeysAtOnce) {
    int beeps = 0;
    SetBeepHook([&] { ++beeps; });
    Open();
    Tree()->setCurrentItem(Tree()->findItems("Program Settings", Qt::MatchRecursive).value(0));
    auto* driver = Find<QComboBox>("cmbSettingsBridgeDriver");
    auto* ports = Find<QLineEdit>("edtSettingsTtyPorts");
    ASSERT_TRUE(driver && ports);
    EXPECT_EQ(driver->currentText(), "auto");

    driver->setCurrentIndex(driver->findText("tty"));
    emit driver->activated(driver->currentIndex());
    ports->setText(" /dev/ttyS4,QS4,Bench fixture ; ;/dev/pts/3");
    emit ports->editingFinished();
    EXPECT_TRUE(SettingsFileText().contains("BridgeDriver=tty"));
    EXPECT_TRUE(SettingsFileText().contains("TtyPorts=/dev/ttyS4,QS4,Bench fixture;/dev/pts/3"))
        << SettingsFileText().toStdString();
    EXPECT_EQ(beeps, 0);

    ports->setText("/dev/ttyS4;,QS9");
    emit ports->editingFinished();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(SettingsFileText().contains("TtyPorts=/dev/ttyS4,QS4,Bench fixture;/dev/pts/3"));
    SetBeepHook({});

    window.reset();
    Open();
    Tree()->setCurrentItem(Tree()->findItems("Program Settings", Qt::MatchRecursive).value(0));
    EXPECT_EQ(Find<QComboBox>("cmbSettingsBridgeDriver")->currentText(), "tty");
    EXPECT_EQ(Find<QLineEdit>("edtSettingsTtyPorts")->text(),
              "/dev/ttyS4,QS4,Bench fixture;/dev/pts/3");
}

// The window takes --simulate as the command line does: a scenario given again is another
// fixture, with serials of its own.
TEST_F(BridgeSettingsTest, ASimulatedScenarioGivenAgainIsAnotherFixture) {
    Save("auto", "");
    SWindowOptions options = Options();
    options.driver = Start({"--simulate", "current", "--simulate", "current"}, options.driverNote);
    Open(options);
    EXPECT_TRUE(WaitForNode("QL-Wash (QLW-250314-0001)"));
    EXPECT_TRUE(WaitForNode("QL-Wash (QLW-250314-0001-2)"));
    EXPECT_TRUE(Logged("DeviceMonitor: Quantar QL-Wash found. FTDI serial 'QW25030001-2'."))
        << LogText().toStdString();
}
