#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "sim/SSimScenario.h"
#include "tests/app/WindowFixture.h"

namespace {
SSimScenario BuiltIn(const char* name) {
    SSimScenario s;
    std::string error;
    EXPECT_TRUE(LoadBuiltInSimScenario(name, s, error)) << error;
    return s;
}

// The colour of the log line that starts with text; invalid when there is none.
QColor LineColour(QPlainTextEdit* log, const QString& text) {
    const QTextBlock block = log->document()->find(text).block();
    if (!block.isValid())
        return {};
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + block.text().indexOf(text) + 1);
    return cursor.charFormat().foreground().color();
}
}  // namespace

// A fixture whose update was cut off comes up in its bootloader: the window says in red that
// its main program is missing and that an update completes it. One that only waits in its
// bootloader, its main program there, is not said to miss it.
TEST_F(WindowTest, FixtureWithoutItsMainProgramGetsARedLineThatAnUpdateCompletesIt) {
    Open();
    sim->Plug(BuiltIn("interrupted"));
    sim->Plug(BuiltIn("bootloader"));
    ASSERT_TRUE(WaitForNode("Quantar (QW25030017)"));
    ASSERT_TRUE(WaitForNode("Quantar (QW24080007)"));
    const QString missing =
        "Main program of Quantar (QW25030017) is missing, as after an "
        "interrupted update! A firmware update completes it.";
    EXPECT_TRUE(Logged(missing)) << LogText().toStdString();
    EXPECT_EQ(LineColour(Find<QPlainTextEdit>("redtLog"), missing), QColor(255, 0, 0));
    EXPECT_TRUE(
        Logged("Main program of Quantar (QW24080007) is not running! Currently in "
               "PgmId 0x9081."));
    EXPECT_FALSE(LogText().contains("Main program of Quantar (QW24080007) is missing"));
}
