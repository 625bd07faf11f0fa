// The real window's menu bar, F1 and title, as the X server shows them.
#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"

namespace {
// The text that the tree node, the window title and the log give the fixture plugged by
// CurrentFixture(). Some expectations below spell it out in full, so they must change together
// with this one.
const char* kName = "QL-Wash (F-1001)";
}  // namespace

// Keeps the pages the window asked the desktop to open.
class CUrlsAsked : public QObject {
    Q_OBJECT

  public:
    // In the order of asking and with repeats kept, so the size tells how often the desktop was
    // asked.
    QList<QUrl> urls;

  public slots:
    // Must stay a slot of this name: setUrlHandler gets it as the string "Open" and looks it up at
    // run time, so the compiler does not notice a rename.
    void Open(const QUrl& url) { urls << url; }
};

// Acts on the window through Qt and reads the title back through xprop, so a title counts only
// once it has reached the X server.
class X11MenuBarTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // On another Qt platform winId() would be no X window, and xprop could not read a title
        // from it.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
    // Exposed comes before active, since a window that is not yet mapped cannot take the focus.
    // The keys sent later need an active window to find their shortcut.
    void OpenShown() {
        Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The key goes to the window's handle and not to a widget, so Qt chooses the receiver as for a
    // real key: a matching shortcut first, otherwise the widget with the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // The title the X server holds for the window.
    QString ServerTitle() const {
        // A separate process with its own connection to the server, so the answer cannot come from
        // Qt's own copy of the title.
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
        EXPECT_TRUE(xprop.waitForFinished(10000)) << "xprop (package x11-utils)";
        // xprop prints a line such as _NET_WM_NAME(UTF8_STRING) = "Quantar Manager (V1.2)". The
        // match takes what stands between the first quote after the equals sign and the last one
        // on the line.
        const QRegularExpressionMatch match =
            QRegularExpression(R"re(= "(.*)"\s*$)re")
                .match(QString::fromUtf8(xprop.readAllStandardOutput()));
        // A window without the property gives an empty string, which makes a waiting caller simply
        // try again.
        return match.hasMatch() ? match.captured(1) : QString();
    }
    // A new title reaches the server some time after Qt has set it, hence the polling. Each round
    // starts one xprop, and the event loop runs in between.
    bool ServerTitleIs(const QString& title) const {
        return QTest::qWaitFor([&] { return ServerTitle() == title; }, 5000);
    }
    // One text for each action, with a tab and the key only where there is one: "&Quit\tCtrl+Q",
    // but "Restart" alone. Separators are left out, so moving one does not fail a test.
    QStringList Items(const QMenu* menu) const {
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text() + (action->shortcut().isEmpty()
                                               ? QString()
                                               : "\t" + action->shortcut().toString());
        return texts;
    }
    // Anchored at the end only, so a page's prefix falls away: "Program Settings - Quantar Manager
    // (V1.2)" gives "Quantar Manager (V1.2)". Empty when the title does not end in a version.
    QString Caption() const {
        return QRegularExpression(R"(Quantar Manager \(V[\d.]+\)$)")
            .match(window->windowTitle())
            .captured(0);
    }
};

TEST_F(X11MenuBarTest, TheMenusHoldTheWindowsActionsWithTheirKeys) {
    OpenShown();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode(kName);
    ASSERT_NE(node, nullptr);
    Tree()->setCurrentItem(node->child(0));

    auto* file = Find<QMenu>("mnuFile");
    auto* help = Find<QMenu>("mnuHelp");
    auto* fixture = Find<QMenu>("mnuFixture");
    ASSERT_TRUE(file && help && fixture);
    EXPECT_EQ(Items(file), QStringList({"Save support bundle...", "&Quit\tCtrl+Q"}));
    EXPECT_EQ(Items(help), QStringList({"&Usage\tF1", "&About Quantar Manager"}));
    // The fixture menu is the context menu for the selected fixture, opened by its key.
    Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->isVisible(); }, 3000));
    EXPECT_EQ(Items(fixture),
              QStringList({"Remove QL-Wash (F-1001)", "Refresh data\tF5", "Set Factory Defaults",
                           "Identify", "Restart", "Reconnect"}));
    for (const QAction* action : fixture->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    QTest::keyClick(fixture, Qt::Key_Down);  // from Remove to Refresh data
    QTest::keyClick(fixture, Qt::Key_Return);
    EXPECT_TRUE(Logged("Initiate Refresh data of QL-Wash (F-1001) manually."));
    // The refresh has to be over before the selection moves, so that a disabled action further
    // down comes from the page chosen and not from a busy fixture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Busy(kName); }, 10000));

    // On the program's own pages there is no fixture to act on.
    Tree()->setCurrentItem(Tree()->topLevelItem(1));
    Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->isVisible(); }, 3000));
    EXPECT_EQ(fixture->actions().first()->text(), "Remove");
    for (const QAction* action : fixture->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    QTest::keyClick(fixture, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture->isVisible(); }, 3000));

    // F1 asks the desktop for the usage page, wherever the focus is; About shows the program.
    CUrlsAsked asked;
    // The usage page is either a manual page or the README, so both schemes are caught and no real
    // viewer is started.
    for (const char* scheme : {"file", "man"})
        QDesktopServices::setUrlHandler(scheme, &asked, "Open");
    Tree()->setFocus();
    Key(Qt::Key_F1);
    // The handlers hold for the whole application, so they are taken off before the first
    // assertion that could leave the test.
    for (const char* scheme : {"file", "man"})
        QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(asked.urls.size(), 1);
    const QString usage = asked.urls[0].toString();
    EXPECT_TRUE(usage == "man:quantar-manager(1)" || usage.endsWith("/README.md"))
        << usage.toStdString();
    Find<QAction>("mnuAbout")->trigger();
    EXPECT_EQ(Tree()->currentItem()->text(0), "Quantar Manager");
    EXPECT_EQ(Find<QLabel>("lblHeader")->text(), "Quantar Manager");
}

TEST_F(X11MenuBarTest, TheTitleNamesTheFixtureAndPageAndAnUpdatesTotal) {
    // The first window only tells where updates are looked for. It is gone before the files are
    // written, so the window tested finds them at its start.
    Open();
    const QString updates = QString::fromStdString(window->Settings().updatePath);
    window.reset();
    ASSERT_TRUE(QDir().mkpath(updates));
    WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
    WriteBytes(
        updates + "main.hey",
        UpdateFileBytes({pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 3000}));
    OpenShown();
    const QString caption = Caption();
    ASSERT_FALSE(caption.isEmpty()) << window->windowTitle().toStdString();
    EXPECT_TRUE(ServerTitleIs(caption)) << ServerTitle().toStdString();
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    EXPECT_TRUE(ServerTitleIs("Program Settings - " + caption)) << ServerTitle().toStdString();

    SSimScenario s = CurrentFixture();
    // Slows the writing of the blocks, so the update lasts long enough for xprop, started anew for
    // each look, to catch a percentage.
    s.timing.blockWriteMs = 20;
    sim->Plug(s);
    QTreeWidgetItem* node = WaitForNode(kName);
    ASSERT_NE(node, nullptr);
    Tree()->setCurrentItem(node->child(0));
    EXPECT_TRUE(ServerTitleIs(QString("%1 - DMX Settings - %2").arg(kName, caption)))
        << ServerTitle().toStdString();

    Tree()->setCurrentItem(node->child(3));
    auto* start = Find<QPushButton>("cmdStartUpdate");
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 10000));
    // Set before the click, because the question is asked while the click is being handled.
    CMessageBox::SetNextAnswer(EAnswer::kOk);
    start->click();
    // The total goes up in the title while the fixture updates, and leaves it at the end.
    const QRegularExpression updating(
        QString(R"(^(\d+) % - %1 - Firmware Update - %2$)")
            .arg(QRegularExpression::escape(kName), QRegularExpression::escape(caption)));
    // Below any percentage. A title with "0 %" raises it to 0 and the wait goes on; only a figure
    // above 0 proves that the total moves.
    int highest = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QRegularExpressionMatch match = updating.match(ServerTitle());
            if (match.hasMatch())
                highest = std::max(highest, match.captured(1).toInt());
            return highest > 0;
        },
        20000))
        << ServerTitle().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Logged("Firmware update of QL-Wash (F-1001) finished."); }, 30000));
    EXPECT_TRUE(ServerTitleIs(QString("%1 - Firmware Update - %2").arg(kName, caption)))
        << ServerTitle().toStdString();
}

#include "X11MenuBarTest.moc"
