// Closing the real window while a fixture updates: what the close tells and waits for, and the
// update log file it leaves, however the window was ended.
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"

namespace {
const SUpdateFileSpec kMainNewer{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 3000};
const char* kName = "QL-Wash (F-1001)";
}  // namespace

// StartUpdate brings a window to the middle of a transfer, the test then ends that window, and
// UpdateLogFile reads what was left on disk. The log can only be read after the close has
// returned, and the window must still exist, since its settings name the folder.
class X11CloseTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
    // The window's update of the main program, started from its page and in its transfer.
    CDeviceEx* StartUpdate(int closeWaitMs, int blockWriteMs) {
        SWindowOptions options = Options();
        // The wait goes in through the options, so it has to be set before Open.
        options.windowTimings.closeWaitMs = closeWaitMs;
        Open(options);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QString updates = QString::fromStdString(window->Settings().updatePath);
        EXPECT_TRUE(QDir().mkpath(updates));
        // The path is joined without a separator, so updatePath has to end in one. The files are
        // in place before the fixture is plugged in and its update page is chosen.
        WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
        WriteBytes(updates + "main.hey", UpdateFileBytes(kMainNewer));
        SSimScenario s = CurrentFixture();
        // A slower block write stretches the transfer, which decides whether it outlasts the
        // close's wait.
        s.timing.blockWriteMs = blockWriteMs;
        sim->Plug(s);
        QTreeWidgetItem* node = WaitForNode(kName);
        if (!node)
            return nullptr;
        Tree()->setCurrentItem(node->child(3));
        auto* start = Find<QPushButton>("cmdStartUpdate");
        EXPECT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 10000));
        // Set before the click, because the question comes up while click() is still running.
        CMessageBox::SetNextAnswer(EAnswer::kOk);
        start->click();
        // The front device is the plugged fixture only because each case starts with a new
        // simulator.
        CDeviceEx* device = window->Devices().front().get();
        const bool transferring = QTest::qWaitFor(
            [&] {
                return Find<QPlainTextEdit>("redtLogUpdate")->toPlainText().contains("Transfering");
            },
            20000);
        EXPECT_TRUE(transferring);
        return transferring ? device : nullptr;
    }
    // The one update log file the close wrote.
    QString UpdateLogFile() const {
        const QDir logs(QString::fromStdString(window->Settings().updateLogPath));
        const QStringList files = logs.entryList({"*_F-1001_Update.log"});
        // Any count but one comes back as text, such as "0 update log files", so the caller's
        // comparison fails and prints the reason.
        if (files.size() != 1)
            return QString("%1 update log files").arg(files.size());
        QFile file(logs.filePath(files[0]));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(X11CloseTest, ACloseDuringAnUpdateWaitsForItSaysSoAndWritesTheUpdateLog) {
    // With 10 ms blocks the update ends within the 20000 ms wait; with 60 ms blocks it outlasts
    // 300 ms and is cancelled. The signal cancels it although 20000 ms are allowed.
    const struct {
        const char* how;
        int closeWaitMs;
        int blockWriteMs;
        const char* ending;
        bool noMainProgram;
    } cases[] = {
        {"close", 20000, 10, "Quantar Manager was closed during this update; the update finished.",
         false},
        {"close", 300, 60,
         "Quantar Manager was closed during this update; the close cancelled the update after "
         "waiting 1 s for it.",
         true},
        {"SIGTERM", 20000, 60,
         "Quantar Manager ended on SIGTERM during this update; the update was cancelled.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        // The old window goes before its simulator is replaced and its folder removed. A log left
        // from the previous case would break the count of one.
        window.reset();
        sim = std::make_shared<CSimBridgeDriver>();
        QDir(folder.filePath("documents")).removeRecursively();
        CDeviceEx* device = StartUpdate(c.closeWaitMs, c.blockWriteMs);
        ASSERT_NE(device, nullptr);

        // What the window shows while the close waits.
        QString shown;
        // Both start as true and the text starts empty, so the checks fail if the timer never
        // fires during the close.
        bool controlsEnabled = true;
        bool menuEnabled = true;
        // The close runs events while it waits, which lets this timer look at the window from
        // inside it. 200 ms is below the shortest wait of 300 ms.
        QTimer::singleShot(200, window.get(), [&] {
            shown = StatusText();
            controlsEnabled = window->centralWidget()->isEnabled();
            menuEnabled = window->menuBar()->isEnabled();
        });
        // Drops the answer given to the update's start, so that only questions of the close are
        // counted.
        CMessageBox::ClearAnswered();
        if (QString(c.how) == "SIGTERM") {
            window->CloseBySignal("SIGTERM");
            EXPECT_TRUE(CMessageBox::Answered().empty());
        } else {
            CMessageBox::SetNextAnswer(EAnswer::kYes);
            EXPECT_TRUE(window->close());
            ASSERT_EQ(CMessageBox::Answered().size(), 1u);
            const std::string question = CMessageBox::Answered()[0].text;
            EXPECT_EQ(question.find("damaged"), std::string::npos) << question;
            // Milliseconds are rounded up to whole seconds: 300 gives (300 + 999) / 1000 = 1, and
            // 20000 gives 20.
            EXPECT_NE(question.find(QString("waits up to %1 s for the update of %2 to end")
                                        .arg((c.closeWaitMs + 999) / 1000)
                                        .arg(kName)
                                        .toStdString()),
                      std::string::npos)
                << question;
        }
        EXPECT_TRUE(shown.startsWith("Closing: waiting up to ")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(kName)) << shown.toStdString();
        EXPECT_FALSE(controlsEnabled);
        EXPECT_FALSE(menuEnabled);

        const QString log = UpdateLogFile();
        EXPECT_TRUE(log.startsWith("+++ Initializing update process +++\r\n")) << log.toStdString();
        EXPECT_TRUE(
            log.endsWith(QString("\r\n*** %1 ***\r\n")
                             .arg(c.noMainProgram ? QString(c.ending) +
                                                        " The fixture has no main program: run the "
                                                        "update again to complete it."
                                                  : QString(c.ending))))
            << log.toStdString();
        EXPECT_TRUE(LogText().contains(QString("Firmware update of %1: %2").arg(kName, c.ending)))
            << LogText().toStdString();
        EXPECT_TRUE(Logged("Exit program."));
    }
}
