// Where the window stands under a window manager: the frame's place, the size and the
// maximised state kept from close to start, and the whole frame on the screen.
#include <QScreen>
#include <QStackedWidget>

#include "tests/app/WindowFixture.h"
#include "tests/app/X11WindowManager.h"

namespace {
// Gives position and size in one string: a rectangle at 10,20 that is 760 wide and 520 high reads
// "10,20 760x520".
QString Describe(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}  // namespace

// Each test writes the settings file, starts the window on it and compares the frame, as the
// window manager placed it, with the file or the screen.
class X11PlacementTest : public WindowTest {
  protected:
    void SetUp() override {
        // Stands before the base SetUp, so without a window manager the test is skipped with the
        // reason before anything is set up.
        if (!WindowManagerMissing().isEmpty())
            GTEST_SKIP() << WindowManagerMissing().toStdString();
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
    // Replaces the whole file, so entries from an earlier close do not linger. Call it before the
    // window opens, which is when the settings are read.
    void WriteSettings(const QString& entries) {
        ASSERT_TRUE(QDir().mkpath(folder.filePath("settings")));
        QFile file(folder.filePath("settings/ZORuviziv.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("[Settings]\n" + entries).toUtf8());
    }
    // The window shown, with the frame the window manager gave it.
    void OpenFramed() {
        Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Until the window manager has added its frame, frameGeometry() equals the bare window. A
        // check made earlier would measure a window without title bar and border.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->frameGeometry().size() != window->size(); }, 5000))
            << "the window manager gave no frame";
    }
    QRect Area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Takes the rest of the line after "key=" from the file on disk. A missing entry gives an
    // empty string, which equals none of the values expected here.
    QString Setting(const char* key) const {
        const QRegularExpression line(QString("(?m)^%1=(.*)$").arg(key));
        return line.match(SettingsFileText()).captured(1).trimmed();
    }
    // close() comes first, as it saves the settings that the tests read next. The new driver lets
    // the following start begin without the fixtures plugged before.
    void CloseWindow() {
        window->close();
        window.reset();
        sim = std::make_shared<CSimBridgeDriver>();
    }
};

TEST_F(X11PlacementTest, CloseAndStartKeepTheFramesPlaceTheSizeAndTheMaximisedState) {
    // An eighth in from the corner: with 1366x768 fully available that is 170,96, which leaves
    // room for 760x520 and its frame.
    const QPoint place = Area().topLeft() + QPoint(Area().width() / 8, Area().height() / 8);
    const QSize size(760, 520);
    WriteSettings(QString("MainFormXPos=%1\nMainFormYPos=%2\nMainFormWidth=%3\nMainFormHeight=%4\n")
                      .arg(place.x())
                      .arg(place.y())
                      .arg(size.width())
                      .arg(size.height()));
    // The frame used to creep up and left by its title bar and border on every start.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        OpenFramed();
        // The first start reads the file written above, the later ones what the previous close
        // saved. An offset added by saving or restoring would therefore show from the second round
        // on.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == place; }, 3000))
            << Describe(window->frameGeometry()).toStdString();
        EXPECT_EQ(window->size(), size);
        CloseWindow();
        EXPECT_EQ(Setting("MainFormXPos"), QString::number(place.x()));
        EXPECT_EQ(Setting("MainFormYPos"), QString::number(place.y()));
        EXPECT_EQ(Setting("MainFormWidth"), QString::number(size.width()));
        EXPECT_EQ(Setting("MainFormHeight"), QString::number(size.height()));
        EXPECT_EQ(Setting("MainFormMaximized"), "0");
    }

    // Maximised: kept so, and the place and size under it stay the normal ones.
    OpenFramed();
    // The normal place must be reached before maximising, as it is the one to be saved underneath.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == place; }, 3000));
    window->showMaximized();
    // The state alone can be set before the server has resized the window, so the width has to
    // grow as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->isMaximized() && window->width() > size.width(); }, 5000));
    CloseWindow();
    EXPECT_EQ(Setting("MainFormMaximized"), "1");
    EXPECT_EQ(Setting("MainFormXPos"), QString::number(place.x()));
    EXPECT_EQ(Setting("MainFormWidth"), QString::number(size.width()));
    OpenFramed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->isMaximized() && window->width() > size.width(); }, 5000));
    // This window was never shown in its normal size, so the place and size it returns to can only
    // come from the file.
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !window->isMaximized() && window->frameGeometry().topLeft() == place &&
                   window->size() == size;
        },
        5000))
        << Describe(window->frameGeometry()).toStdString();
}

TEST_F(X11PlacementTest, ASavedPlaceOrSizeBeyondTheScreenKeepsTheWholeFrameOnIt) {
    // Beyond both edges, beyond each one alone, beyond the top left corner, and a size larger than
    // the screen, which has to shrink. A width or height of -1 is no size a window can have.
    const struct {
        int x, y, width, height;
    } cases[] = {{99999, 99999, -1, -1},
                 {99999, 40, -1, -1},
                 {40, 99999, -1, -1},
                 {-30, -30, -1, -1},
                 {200, 100, 9000, 9000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        WriteSettings(QString("MainFormXPos=%1\nMainFormYPos=%2\nMainFormWidth=%3\n"
                              "MainFormHeight=%4\n")
                          .arg(c.x)
                          .arg(c.y)
                          .arg(c.width)
                          .arg(c.height));
        OpenFramed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Area().contains(window->frameGeometry()); }, 3000))
            << Describe(window->frameGeometry()).toStdString() << " on "
            << Describe(Area()).toStdString();
        CloseWindow();
    }
}

TEST_F(X11PlacementTest, AWindowThatWidensForAFixturesNameKeepsItsFrameOnTheScreen) {
    // The settings page stays shown: it has no room to give, the window must grow.
    WriteSettings("JumpToNewDevices=0\n");
    OpenFramed();
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    ASSERT_EQ(Find<QStackedWidget>("pctrlTasks")->currentWidget()->objectName(),
              "tshProgramSettings");
    // The frame's right edge on the screen's.
    const QRect frame = window->frameGeometry();
    // QRect::right() is the last column inside, hence the + 1: with a right() of 1365 and a frame
    // 800 wide, x is 566 and the frame's last column is again 1365.
    const QPoint edge(Area().right() + 1 - frame.width(), Area().top() + 20);
    window->move(edge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == edge; }, 3000))
        << Describe(window->frameGeometry()).toStdString();
    const int before = window->width();
    sim->Plug(Fixture("QA", "QLW-191021-000017-WASH-EU"));
    ASSERT_NE(WaitForNode("QL-Wash (QLW-191021-000017-WASH-EU)"), nullptr);
    // Growth is checked first. The frame already fits before the name arrives, so the check after
    // this one would pass without testing anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() > before; }, 3000))
        << "the window did not grow for the name";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Area().contains(window->frameGeometry()); }, 3000))
        << Describe(window->frameGeometry()).toStdString() << " on "
        << Describe(Area()).toStdString();
}
