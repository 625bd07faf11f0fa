/*
 * Judges looks by drawing widgets and icons into images and measuring how far their pixels lie
 * from a reference colour. Distance() is the common measure; VisibleShare() and HasPixelNear()
 * build on it, and fixed thresholds leave room for smoothed edges. The link label and the icons
 * are drawn on their own, while the WindowTest cases open the whole window first. The gauges are
 * checked by their properties and text, not by pixels.
 */
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <cmath>

#include "app/CLinkLabel.h"
#include "app/TreeIcons.h"
#include "tests/app/WindowFixture.h"

namespace {
// The straight-line distance in RGB, cut to a whole number, with alpha left out: 0 for equal
// colours, 441 for black against white.
int Distance(QColor a, QColor b) {
    const int r = a.red() - b.red(), g = a.green() - b.green(), bl = a.blue() - b.blue();
    return static_cast<int>(std::sqrt(r * r + g * g + bl * bl));
}

// The share of the icon's drawn pixels that stand out from the colour under them.
double VisibleShare(const QPixmap& icon, QColor under) {
    // Pixel by pixel, whatever the scale factor.
    QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    // With a ratio of 2 the painter would draw a 32 pixel image at 16 pixels, and a pixel of the
    // icon would no longer lie at the same x and y in the drawn image. The loop below relies on
    // that match.
    image.setDevicePixelRatio(1);
    QImage drawn(image.size(), QImage::Format_ARGB32);
    drawn.fill(under);
    QPainter p(&drawn);
    p.drawImage(0, 0, image);
    p.end();
    const QImage& alpha = image;
    int opaque = 0, visible = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // Pixels less than half opaque are mostly the colour under them, so smoothed edges
            // would count against the icon.
            if (qAlpha(alpha.pixel(x, y)) < 128)
                continue;
            ++opaque;
            visible += Distance(drawn.pixelColor(x, y), under) >= 64 ? 1 : 0;
        }
    // An icon with no opaque pixel gives 0.0 instead of a division by zero, and so fails the limit
    // of 0.5.
    return opaque == 0 ? 0.0 : static_cast<double>(visible) / opaque;
}

// One pixel is enough. The tolerance is needed because smoothed text mixes its colour with the
// background.
bool HasPixelNear(const QImage& image, QColor colour, int within) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Distance(image.pixelColor(x, y), colour) <= within)
                return true;
    return false;
}
}  // namespace

TEST(LinkLabelLook, ADisabledLinkIsDrawnDisabledNotInLinkBlue) {
    EnsureApplication();
    CLinkLabel label;
    // Large bold strokes are thick enough to have pixels of the full text colour inside; thin ones
    // might show blended colours only.
    QFont big = label.font();
    big.setPointSize(28);
    big.setBold(true);
    label.setFont(big);
    label.SetLink("Details ", QUrl());
    label.adjustSize();
    const QColor link = label.palette().color(QPalette::Active, QPalette::Link);
    const QColor disabledText =
        QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    // The checks below accept 30 around one colour and rule out 60 around the other. Together that
    // is 90, so with more than 100 between the two colours no pixel can count as both.
    ASSERT_GT(Distance(link, disabledText), 100);

    EXPECT_TRUE(HasPixelNear(label.grab().toImage(), link, 30)) << "enabled: link blue";
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    label.setEnabled(false);
    const QImage disabled = label.grab().toImage();
    // Twice the tolerance used to find the blue, so that a faded link blue is caught as well.
    EXPECT_FALSE(HasPixelNear(disabled, link, 60));
    EXPECT_TRUE(HasPixelNear(disabled, disabledText, 30));
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor) << "nothing to click";
    label.setEnabled(true);
    EXPECT_TRUE(HasPixelNear(label.grab().toImage(), link, 30));
}

// Every tree icon: drawn for the device pixels of scale factors 1 and 2, and it stands out
// from the selection colours of the common desktop styles.
TEST(TreeIconLook, IconsAreSharpAtBothScaleFactorsAndShowOnTheSelectionColour) {
    EnsureApplication();
    QTreeWidget tree;
    const QColor selections[] = {
        tree.palette().color(QPalette::Active, QPalette::Highlight),
        QColor("#308cc6"),  // Fusion
        QColor("#3584e4"),  // Adwaita
        QColor("#3daee9"),  // Breeze
        QColor("#0078d7"),
    };
    for (int index = 0; index < treeicon::kCount; ++index) {
        const QIcon& icon = treeicon::Icon(index);
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
                // At ratio 2 this must give 32 x 32 pixels that still measure 16 x 16 in
                // device-independent units. A small picture merely scaled up in the layout would
                // miss the first size.
                const QPixmap drawn = icon.pixmap(QSize(16, 16), ratio, mode);
                EXPECT_EQ(drawn.size(), QSize(16, 16) * ratio)
                    << "icon " << index << " drawn for the device pixels, ratio " << ratio;
                EXPECT_EQ(drawn.deviceIndependentSize(), QSizeF(16, 16)) << index;
                // Just the size matters for the normal mode; the selected one is what is drawn on
                // a selection colour.
                if (mode != QIcon::Selected)
                    continue;
                for (const QColor& under : selections)
                    EXPECT_GE(VisibleShare(drawn, under), 0.5)
                        << "icon " << index << " on " << under.name().toStdString() << ", ratio "
                        << ratio;
            }
        }
    }
}

TEST(TreeIconLook, TheProgramHasItsOwnIcon) {
    EnsureApplication();
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 48, 256}) {
        const QImage drawn = icon.pixmap(size, size).toImage();
        EXPECT_EQ(drawn.size(), QSize(size, size));
        // The dark tile of the picture fills its middle.
        EXPECT_EQ(qAlpha(drawn.pixel(size / 2, size / 4)), 255) << size;
    }
}

TEST_F(WindowTest, TheWindowShowsTheProgramIcon) {
    Open();
    const QImage shown = window->windowIcon().pixmap(48, 48).toImage();
    EXPECT_EQ(shown, ProgramIcon().pixmap(48, 48).toImage());
}

// The selected "FAN Modes" node as the tree draws it: its icon stands out from the selection.
TEST_F(WindowTest, TheSelectedFanNodeShowsItsIcon) {
    Open();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    QTreeWidgetItem* fan = node->child(1);
    ASSERT_EQ(fan->text(0), "FAN Modes");
    Tree()->setCurrentItem(fan);
    // The selection is measured against the palette's active highlight, so the tree takes the
    // focus and handles its pending events before it is grabbed.
    Tree()->setFocus();
    QApplication::processEvents();
    const QRect row = Tree()->visualItemRect(fan);
    // The item's rectangle is in the viewport's coordinates, so the viewport is grabbed and not
    // the tree around it.
    const QImage drawn = Tree()->viewport()->grab(row).toImage();
    const QColor selection = Tree()->palette().color(QPalette::Active, QPalette::Highlight);
    // The icon's square at the start of the row, before the text.
    const int side = Tree()->iconSize().isValid() ? Tree()->iconSize().width() : 16;
    int standingOut = 0;
    // Four columns more than the icon's width allow for a small margin before it: with a side of
    // 16, columns 0 to 19. The lower of the two limits keeps x inside a narrow row.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < std::min(side + 4, drawn.width()); ++x)
            standingOut += Distance(drawn.pixelColor(x, y), selection) >= 64 ? 1 : 0;
    // Of its 256 pixels, the round fan covers some 150.
    EXPECT_GE(standingOut, 100) << "pixels of the fan icon that show on the selection";
}

TEST_F(WindowTest, TheUpdateGaugesKeepTheirRangeAndSayWhatTheyShow) {
    Open();
    const struct {
        const char* gauge;
        const char* label;
        const char* caption;
    } gauges[] = {{"cgTotalProgress", "lblTotalProgress", "Total:"},
                  {"cgFileProgress", "lblFileProgress", "File:"}};
    for (const auto& g : gauges) {
        auto* gauge = Find<QProgressBar>(g.gauge);
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->minimum(), 0);
        EXPECT_EQ(gauge->maximum(), 1000);
        EXPECT_TRUE(gauge->isTextVisible()) << g.gauge;
        auto* label = Find<QLabel>(g.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), g.caption);
        EXPECT_EQ(label->buddy(), gauge);
        EXPECT_FALSE(gauge->accessibleName().isEmpty());
        // Tenths of a percent, written as the user's locale writes numbers.
        for (const auto& [value, percent] :
             std::vector<std::pair<int, double>>{{0, 0.0}, {425, 42.5}, {1000, 100.0}}) {
            // The range ends at 1000, so one step is a tenth of a percent: 425 reads as 42.5 %, or
            // 42,5 % where the locale writes a comma. The expected text uses the same default
            // locale, so the test does not depend on the machine's language.
            gauge->setValue(value);
            EXPECT_EQ(gauge->text(), QLocale().toString(percent, 'f', 1) + " %")
                << g.gauge << " at " << value;
        }
    }
}
