// The window as a user sees it on X11, in a light and in a dark palette: what it draws stands
// out from what it is drawn on, every control is reached by keyboard, and no state misleads.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <algorithm>
#include <map>
#include <set>

#include "app/CBrowseFolderDlg.h"
#include "app/CLinkLabel.h"
#include "app/CRELog.h"
#include "app/DMXModesDocument.h"
#include "app/ReadableColour.h"
#include "main/ScreenshotRun.h"
#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"

namespace {
const SUpdateFileSpec kMainNewer{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 3000};
const SUpdateFileSpec kMainEqual{pgm::kMainProgram, {1, 74, 2, 0}, "Mar 14 2025", "10:22:31"};
const SUpdateFileSpec kPwmNewer{pgm::kPwmProcessor, {2, 6, 0, 1}, "Jun  4 2026", "12:00:00", 130};

// The application drawn with the Fusion style in its light or in a dark palette for a scope.
class CPaletteScope {
  public:
    explicit CPaletteScope(bool dark)
        : style_(QApplication::style()->name()), previous_(QApplication::palette()) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    }
    ~CPaletteScope() {
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(previous_);
    }

  private:
    QString style_;
    QPalette previous_;
};

// The widget's pixels, one per device pixel.
QImage Pixels(QWidget* widget) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// The logical rectangle in device pixels of the image.
QRect DeviceRect(const QRect& r, const QWidget* widget) {
    const qreal dpr = widget->devicePixelRatioF();
    return QRect(qRound(r.x() * dpr), qRound(r.y() * dpr), qRound(r.width() * dpr),
                 qRound(r.height() * dpr));
}

// The pixel of the area that stands out most from the background.
QColor MostContrasting(const QImage& image, const QRect& area, const QColor& background) {
    QColor best = background;
    double bestContrast = 1.0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (const double contrast = ContrastRatio(c, background); contrast > bestContrast) {
                bestContrast = contrast;
                best = c;
            }
        }
    return best;
}

// The bounding box of the area's pixels that stand out from the background by minimum.
QRect Standing(const QImage& image, const QRect& area, const QColor& background, double minimum) {
    QRect box;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ContrastRatio(image.pixelColor(x, y), background) >= minimum)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The colour most of the area's pixels have.
QColor Commonest(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}
}  // namespace

class X11LooksTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
    void TearDown() override {
        SetOpenDocumentHook({});
        WindowTest::TearDown();
    }
    // The window shown and active, its update folder holding the description and the files.
    TfrmMain& OpenShown(const std::vector<std::pair<QString, SUpdateFileSpec>>& files = {}) {
        Open(Options());
        window->resize(1100, 720);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        updates = QString::fromStdString(window->Settings().updatePath);
        EXPECT_TRUE(QDir().mkpath(updates));
        WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
        for (const auto& [name, spec] : files)
            WriteBytes(updates + name, UpdateFileBytes(spec));
        return *window;
    }
    QTreeWidgetItem* PlugAndWait(const SSimScenario& s, const std::string& name) {
        sim->Plug(s);
        QTreeWidgetItem* node = WaitForNode(name);
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    void Select(QTreeWidgetItem* node) {
        Tree()->setCurrentItem(node);
        QCoreApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    QWidget* ActivePage() const { return Find<QStackedWidget>("pctrlTasks")->currentWidget(); }
    QTreeWidget* List() const { return Find<QTreeWidget>("lvUpdates"); }
    QString Text(const char* label) const { return Find<QLabel>(label)->text(); }
    // The widgets Tab reaches from the start, one full round.
    std::vector<QWidget*> TabRound(QWidget* start) {
        start->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> reached;
        for (int i = 0; i < 60; ++i) {
            Key(Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == start)
                break;
            reached.push_back(focus);
        }
        return reached;
    }

    QString updates;
};

// The log keeps its colours' meaning on any base and stays readable; every tree icon shows
// whole, its dark parts too; an unticked box of the update list shows where it is.
TEST_F(X11LooksTest, LogColoursTreeIconsAndUpdateTicksStandOutOnLightAndDarkBases) {
    std::map<std::string, QSize> onLight;  // each icon's part that stands out on light
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const CPaletteScope palette(dark);
        OpenShown({{"main.hey", kMainEqual}, {"pwm.hey", kPwmNewer}});
        QTreeWidgetItem* node = PlugAndWait(CurrentFixture(), "QL-Wash (F-1001)");
        ASSERT_NE(node, nullptr);

        // The log: an error line red, a monitor line blue, a black line, each readable.
        Select(Tree()->topLevelItem(Tree()->topLevelItemCount() - 1)->child(1));
        auto* log = Find<QPlainTextEdit>("redtLog");
        ASSERT_TRUE(log->isVisible());
        const struct {
            uint32_t colour;
            const char* meaning;
        } lines[] = {
            {logcolour::kRed, "red"}, {logcolour::kNavy, "blue"}, {logcolour::kBlack, "neutral"}};
        for (const auto& line : lines)
            window->Log().Add(std::string("Wide WWWW MMMM line ") + line.meaning, line.colour);
        QTest::qWait(100);
        const QImage drawn = Pixels(log->viewport());
        const QColor base = log->palette().color(QPalette::Base);
        const int count = log->document()->blockCount();
        for (int i = 0; i < 3; ++i) {
            QTextCursor at(log->document()->findBlockByNumber(count - 4 + i));
            const QRect cursor = log->cursorRect(at);
            const QRect row(0, cursor.top(), log->viewport()->width(), cursor.height());
            const QColor ink = MostContrasting(drawn, DeviceRect(row, log->viewport()), base);
            SCOPED_TRACE(lines[i].meaning);
            EXPECT_GE(ContrastRatio(ink, base), 3.5) << ink.name().toStdString();
            if (lines[i].colour == logcolour::kRed) {
                EXPECT_GT(ink.red(), ink.green() + 60);
                EXPECT_GT(ink.red(), ink.blue() + 60);
            } else if (lines[i].colour == logcolour::kNavy) {
                EXPECT_GT(ink.blue(), ink.red() + 60);
                EXPECT_GT(ink.blue(), ink.green() + 30);
            }
        }

        // The tree's icons: what stands out of each on the dark base is as large as what
        // stands out on the light one, its dark parts too.
        Tree()->expandAll();
        Select(node->child(3));
        QTest::qWait(100);
        const QImage tree = Pixels(Tree()->viewport());
        const int iconSide = Tree()->iconSize().height() > 0
                                 ? Tree()->iconSize().height()
                                 : Tree()->style()->pixelMetric(QStyle::PM_SmallIconSize);
        std::vector<QTreeWidgetItem*> items;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            items.push_back(Tree()->topLevelItem(i));
            for (int c = 0; c < Tree()->topLevelItem(i)->childCount(); ++c)
                items.push_back(Tree()->topLevelItem(i)->child(c));
        }
        for (QTreeWidgetItem* item : items) {
            const QRect row = Tree()->visualItemRect(item);
            const QRect strip(row.left(), row.top(), iconSide + 4, row.height());
            const QRect device = DeviceRect(strip, Tree()->viewport());
            // The row's own background, selected or not, right of its text.
            const QColor under =
                tree.pixelColor(tree.width() - 3, DeviceRect(row, Tree()->viewport()).center().y());
            const QSize seen = Standing(tree, device, under, 1.8).size();
            const std::string name = item->text(0).toStdString();
            if (!dark) {
                EXPECT_GE(seen.height(), iconSide * Tree()->devicePixelRatioF() * 0.6) << name;
                onLight[name] = seen;
            } else {
                EXPECT_GE(seen.width(), onLight[name].width() - 1) << name;
                EXPECT_GE(seen.height(), onLight[name].height() - 1) << name;
            }
        }

        // The update list: the main program's equal update is unticked; its box shows.
        Select(node->child(3));
        ASSERT_EQ(ActivePage()->objectName(), "tshUpdate");
        const auto rows = List()->findItems("Main program", Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1);
        ASSERT_EQ(rows[0]->checkState(0), Qt::Unchecked);
        QTest::qWait(100);
        const QImage list = Pixels(List()->viewport());
        const QRect row = List()->visualItemRect(rows[0]);
        const int indicator = List()->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        const QRect boxArea(row.left(), row.top(), indicator + 6, row.height());
        const QColor rowBase = List()->palette().color(QPalette::Base);
        const QRect box = Standing(list, DeviceRect(boxArea, List()->viewport()), rowBase, 1.6);
        EXPECT_GE(box.width(), indicator * List()->devicePixelRatioF() * 0.7);
        EXPECT_GE(box.height(), indicator * List()->devicePixelRatioF() * 0.7);
        window.reset();
    }
}

// Every column of the update list is as wide as its header and its texts at the font in use.
TEST_F(X11LooksTest, UpdateListColumnsFitTheirTextsAtALargeFont) {
    OpenShown({{"main.hey", kMainNewer}, {"pwm.hey", kPwmNewer}});
    QTreeWidgetItem* node = PlugAndWait(CurrentFixture(), "QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Select(node->child(3));
    QFont large = List()->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    List()->setFont(large);
    List()->header()->setFont(large);
    QCoreApplication::processEvents();
    const QFontMetrics metrics(large);
    const int indicator = List()->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    for (int column = 0; column < List()->columnCount(); ++column) {
        QStringList texts{List()->headerItem()->text(column)};
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            texts << List()->topLevelItem(i)->text(column);
        for (const QString& text : texts) {
            const int needed = metrics.horizontalAdvance(text) + (column == 0 ? indicator : 0);
            EXPECT_LT(needed, List()->columnWidth(column)) << text.toStdString();
        }
    }
}

// The Details link, the settings page's controls and the tree are worked by keyboard, and the
// tree shows whether it has the focus; a read-only field is no Tab stop.
TEST_F(X11LooksTest, DetailsSettingsAndTreeAreWorkedByKeyboard) {
    OpenShown();
    QTreeWidgetItem* node = PlugAndWait(CurrentFixture(), "QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);

    // The DMX page: Tab reaches the link and never the read-only version field; Enter and
    // Alt+D open the document.
    Select(node->child(0));
    ASSERT_EQ(ActivePage()->objectName(), "tshDMX");
    auto* details = Find<CLinkLabel>("lblOpenDMXModesVersion");
    auto* version = Find<QLineEdit>("edtDMXModesVersion");
    ASSERT_TRUE(details->isEnabled());
    const std::vector<QWidget*> reached = TabRound(Find<QLineEdit>("edtDMXAddress"));
    EXPECT_NE(std::find(reached.begin(), reached.end(), details), reached.end());
    EXPECT_EQ(std::find(reached.begin(), reached.end(), version), reached.end());
    details->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    const QImage focused = Pixels(details);
    // Without a file mask each opening says it has no document to open.
    const auto openings = [&] { return LogText().count("Unable to open DMX modes file!"); };
    ASSERT_EQ(openings(), 0);
    Key(Qt::Key_Return);
    EXPECT_EQ(openings(), 1);
    Find<QLineEdit>("edtDMXAddress")->setFocus();
    QTest::qWait(50);
    EXPECT_NE(Pixels(details), focused) << "the focus is drawn";
    Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(openings(), 2);
    EXPECT_TRUE(details->hasFocus());

    // The update page's folder field is no Tab stop either.
    Select(node->child(3));
    const std::vector<QWidget*> updateRound = TabRound(Find<QPushButton>("cmdBrowseUpdatePath"));
    EXPECT_EQ(std::find(updateRound.begin(), updateRound.end(), Find<QWidget>("edtUpdatePath")),
              updateRound.end());

    // The tree: the selected node is highlighted with and without the focus, differently.
    Select(node);
    Tree()->setFocus();
    QTest::qWait(50);
    const QRect row = DeviceRect(Tree()->visualItemRect(node), Tree()->viewport());
    const QPoint right(row.right() - 3, row.center().y());
    const QColor withFocus = Pixels(Tree()->viewport()).pixelColor(right);
    Find<QPlainTextEdit>("redtLog")->setFocus();
    QTest::qWait(50);
    const QColor withoutFocus = Pixels(Tree()->viewport()).pixelColor(right);
    const QColor base = Tree()->palette().color(QPalette::Base);
    EXPECT_GT(Distance(withFocus, withoutFocus), 40)
        << withFocus.name().toStdString() << " " << withoutFocus.name().toStdString();
    EXPECT_GT(Distance(withoutFocus, base), 40) << "the selection still shows";

    // The settings page: each box has a mnemonic of its own, which ticks it; each folder's
    // label has one too.
    Select(Tree()->topLevelItem(Tree()->topLevelItemCount() - 1)->child(0));
    ASSERT_EQ(ActivePage()->objectName(), "tshProgramSettings");
    std::set<QString> keys;
    for (QCheckBox* box : ActivePage()->findChildren<QCheckBox*>()) {
        const QKeySequence key = QKeySequence::mnemonic(box->text());
        ASSERT_FALSE(key.isEmpty()) << box->objectName().toStdString();
        EXPECT_TRUE(keys.insert(key.toString()).second) << key.toString().toStdString();
        const bool before = box->isChecked();
        QTest::keySequence(window->windowHandle(), key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }, 2000))
            << box->objectName().toStdString();
    }
    for (QLabel* label : ActivePage()->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->buddy())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        ASSERT_FALSE(key.isEmpty()) << label->objectName().toStdString();
        EXPECT_TRUE(keys.insert(key.toString()).second) << key.toString().toStdString();
    }
    auto* driver = Find<QComboBox>("cmbSettingsBridgeDriver");
    QTest::keySequence(window->windowHandle(),
                       QKeySequence::mnemonic(Find<QLabel>("lblSettingsBridgeDriver")->text()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->hasFocus(); }, 2000));
}

// What the pages say matches what the fixture is and does.
TEST_F(X11LooksTest, PagesTellTheFixturesStateAsItIs) {
    OpenShown({{"main.hey", kMainNewer}});

    // In its bootloader: a line says so and what brings the main program back; no version of
    // 0 is shown as read.
    SSimScenario waiting = CurrentFixture();
    waiting.ftdiSerial = "QBOOT01";
    waiting.startProgram = pgm::kPrimaryBootloader;
    QTreeWidgetItem* boot = PlugAndWait(waiting, "Quantar (QBOOT01)");
    ASSERT_NE(boot, nullptr);
    Select(boot);
    ASSERT_EQ(ActivePage()->objectName(), "tshDevice");
    const auto shownLines = [&] {
        QStringList texts;
        for (QLabel* label : ActivePage()->findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    };
    EXPECT_TRUE(shownLines().contains(
        "The fixture runs no main program: it waits in its primary bootloader (PgmId 0x9081). A "
        "firmware update on its \"Firmware Update\" page starts the main program again."))
        << shownLines().join("|").toStdString();
    EXPECT_EQ(Text("lblVersionHW"), "not read");
    EXPECT_EQ(Text("lblVersionSW"), "not read");

    // The old fixture: the Device page and the update list tell one main program version;
    // its FAN page says there are no modes, as the DMX page does.
    QTreeWidgetItem* old = PlugAndWait(OldFixture(), "QL-Wash (F-1001)");
    ASSERT_NE(old, nullptr);
    Select(old->child(3));
    const auto rows = List()->findItems("Main program", Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(1), "1.66.03");
    Select(old);
    EXPECT_FALSE(shownLines().join(" ").contains("main program"));
    EXPECT_EQ(Text("lblVersionSW"), "1.66.03  (PrBL:  1.20, SeBL:  1.30)");
    Select(old->child(1));
    auto* fan = Find<QComboBox>("cmbFanModes");
    EXPECT_EQ(fan->currentText(), "not available");
    EXPECT_FALSE(fan->isEnabled());

    // A read-only field is drawn on the window's colour, an editable one on the base.
    Select(old->child(0));
    QTest::qWait(100);
    auto* readOnly = Find<QLineEdit>("edtDMXModesVersion");
    auto* editable = Find<QLineEdit>("edtDMXAddress");
    const auto inside = [](QLineEdit* edit) {
        const QImage image = Pixels(edit);
        return Commonest(image, image.rect().adjusted(3, 3, -3, -3));
    };
    const QColor windowColour = Commonest(Pixels(ActivePage()), QRect(0, 0, 40, 40));
    EXPECT_LT(Distance(inside(readOnly), windowColour), 8);
    EXPECT_GT(Distance(inside(readOnly), inside(editable)), 12);
}

// An update that succeeded leaves the gauges full; a folder that becomes the global one is
// taken by the other fixtures that were on the old global folder.
TEST_F(X11LooksTest, GaugesStayFullAfterSuccessAndOtherFixturesFollowTheGlobalFolder) {
    OpenShown({{"main.hey", kMainNewer}});
    QTreeWidgetItem* a = PlugAndWait(Fixture("QA", "A-1"), "QL-Wash (A-1)");
    QTreeWidgetItem* b = PlugAndWait(Fixture("QB", "B-2"), "QL-Wash (B-2)");
    ASSERT_TRUE(a && b);

    Select(a->child(3));
    const auto rows = List()->findItems("Main program", Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows[0]->checkState(0), Qt::Checked);
    CMessageBox::SetNextAnswer(EAnswer::kOk);
    QTest::mouseClick(Find<QPushButton>("cmdStartUpdate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Logged("Firmware update of QL-Wash (A-1) finished."); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Busy("QL-Wash (A-1)"); }, 30000));
    QTest::qWait(200);
    EXPECT_TRUE(Find<QPlainTextEdit>("redtLogUpdate")
                    ->toPlainText()
                    .contains("Update process finished successfully!"));
    EXPECT_EQ(Find<QProgressBar>("cgTotalProgress")->text(), "100.0 %");
    EXPECT_EQ(Find<QProgressBar>("cgFileProgress")->text(), "100.0 %");

    // A's folder changed with the global one: B, on the old global folder, follows.
    window->MutableSettings().changeGlobalUpdateFilesPath = true;
    const QString other = folder.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other));
    WriteText(other + "/Update_Quantar QL.ini", kFullDescription);
    WriteBytes(other + "/pwm.hey", UpdateFileBytes(kPwmNewer));
    CBrowseFolderDlg::SetNextChoice(other);
    QTest::mouseClick(Find<QPushButton>("cmdBrowseUpdatePath"), Qt::LeftButton);
    const QString chosen = other + "/";
    ASSERT_EQ(Find<QLineEdit>("edtUpdatePath")->text(), chosen);
    Select(b->child(3));
    EXPECT_EQ(Find<QLineEdit>("edtUpdatePath")->text(), chosen);
    EXPECT_EQ(List()->findItems("PWM processor", Qt::MatchExactly, 0).size(), 1);
    EXPECT_TRUE(List()->findItems("Main program", Qt::MatchExactly, 0).isEmpty());
}
