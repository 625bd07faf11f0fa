/*
 * Puts texts and files from outside into the window and checks what the user then sees or what
 * stays on disk. The fixture tests open the window first, plug a simulated fixture with an awkward
 * description and wait for its tree node. The file tests work the other way round: they write the
 * settings files before Open(), because the window reads them at its start.
 */
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>

#include "settings/CIniFile.h"
#include "settings/UserSettings.h"
#include "tests/app/WindowFixture.h"

namespace {
// What a tool tip shows: Qt takes a tip that looks like markup for rich text.
QString ShownTip(const QString& tip) {
    // Plain tips come back unchanged. A tip with markup is rendered, so an escaped "&lt;u&gt;"
    // reads "<u>" here, while an unescaped "<u>" would vanish and fail the comparison.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText().replace(QChar::LineSeparator, '\n');
}

void Write(const QString& path, const QByteArray& bytes) {
    // QFile::open makes no folders, so the settings folder has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An ASSERT needs a function that returns void, and it leaves only this helper: the calling
    // test goes on after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}  // namespace

TEST_F(WindowTest, AFixtureTypeTextWithMarkupShowsAsItStandsInTheCheckHint) {
    Open();
    SSimScenario s = CurrentFixture();
    s.description = "QL-Wash <u>w</u> &amp; <b>x</b>";  // 32 characters at most
    sim->Plug(s);
    // The node carries only the first word of the description, whereas the hint and the button
    // below carry all of it.
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Tree()->setCurrentItem(node->child(3));
    auto* check = Find<QPushButton>("cmdCheckUpdate");
    EXPECT_EQ(ShownTip(check->toolTip()),
              "Check the available firmware updates for relevance for the connected QL-Wash "
              "<u>w</u> &amp; <b>x</b>");
    // Button texts use "&" as the shortcut mark, so it has to be doubled: "&amp;" is set as
    // "&&amp;" and drawn as "&amp;". Left single, it would make Alt+A a shortcut.
    EXPECT_EQ(check->text(), "Check QL-Wash <u>w</u> &&amp; <b>x</b> for possible updates");
    EXPECT_TRUE(check->shortcut().isEmpty()) << "the \"&\" gives the button no shortcut";
}

TEST_F(WindowTest, AnAmpersandInTheFixtureNameShowsInItsRemoveMenuItem) {
    Open();
    SSimScenario s = CurrentFixture();
    s.description = "Q&A-Wash light";
    sim->Plug(s);
    QTreeWidgetItem* node = WaitForNode("Q&A-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    // Stands in for a right click. The position is in viewport coordinates, which is what
    // visualItemRect gives.
    emit Tree()->customContextMenuRequested(Tree()->visualItemRect(node).center());
    auto* menu = Find<QMenu>("popupMenuTV");
    EXPECT_TRUE(menu->isVisible());
    // What the menu shows: a single "&" marks a shortcut and is not drawn.
    EXPECT_EQ(Find<QAction>("mnuRemoveDevice")->iconText(), "Remove Q&A-Wash (F-1001)");
    // The emit returned with the menu still open, so it is closed here before the fixture is torn
    // down.
    menu->close();
}

TEST_F(WindowTest, AFolderNameWithMarkupShowsAsItStandsInItsTip) {
    // The text is built once with its closing slash and used for both the file and the comparison.
    // The folder itself is not created.
    const QString marked = folder.filePath("<i>updates</i>") + "/";
    Write(folder.filePath("settings/ZORuviziv.ini"),
          ("[Settings]\nUpdatePath=" + marked + "\n").toUtf8());
    Open();
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    EXPECT_EQ(ShownTip(Find<QLineEdit>("edtSettingsUpdatePath")->toolTip()), marked);
}

TEST_F(WindowTest, OversizedSettingsFilesAreNotReadAndSaySo) {
    QByteArray big = "[Settings]\nJumpToNewDevices=0\n";
    // One byte over the limit. The content is otherwise a valid file of blank lines, so only its
    // size can be the reason for not reading it.
    big.resize(CIniFile::kMaxFileBytes + 1, '\n');
    const QString user = folder.filePath("settings/ZORuviziv.ini");
    Write(user, big);
    QByteArray program =
        "[Program Settings]\nSupported_Models_Count=1\n"
        "Supported_Model_1=Quantar QL-Wash\n";
    // The filling starts on a new line and makes one long run of semicolons, so the model entry
    // above stays intact and would count if the file were read.
    program.resize(CIniFile::kMaxFileBytes + 1, ';');
    Write(folder.filePath("ZORuviziv.ini"), program);
    Open();
    EXPECT_TRUE(Logged("The settings file " + user +
                       " was not read (larger than 1 MB): the defaults are used. The file is "
                       "left as it is."))
        << LogText().toStdString();
    EXPECT_TRUE(Logged("The program settings file " + folder.filePath("ZORuviziv.ini") +
                       " was not read (larger than 1 MB): no fixture model is supported."));
    // The file says 0, so true can only be the default.
    EXPECT_TRUE(window->Settings().jumpToNewDevices) << "the default";
    EXPECT_TRUE(window->ProgramSettings().supportedModels.empty());
}

TEST_F(WindowTest, LeftOversOfAKilledSettingsWriteAreRemovedAtStart) {
    const QString settings = folder.filePath("settings/");
    Write(settings + "ZORuviziv.ini", "[Settings]\nJumpToNewDevices=0\n");
    // Names that must go: the settings file's full name, a dot and six letters in mixed case. Each
    // entry of the next list breaks one part of that pattern and must stay.
    const QStringList ours = {"ZORuviziv.ini.ReQFdG", "ZORuviziv.ini.aJeygA"};
    const QStringList theirs = {
        "ZORuviziv.ini.backup",   // one case only: a name a user gives
        "ZORuviziv.ini.BACKUP",   //
        "ZORuviziv.ini.AbCdE",    // five letters
        "ZORuviziv.ini.AbCdEfG",  // seven
        "ZORuviziv.ini.AbC1eF",   // a digit
        "zoruviziv.ini.AbCdEf",   // another name
        "ZORuviziv.ini~",         //
        "Other.ini.AbCdEf",       //
    };
    for (const QString& name : ours + theirs)
        Write(settings + name, "[Settings]\n");
    // The name fits the pattern, so only its being a folder keeps it.
    QDir().mkpath(settings + "ZORuviziv.ini.QwErTy");  // a folder is never ours
    Open();
    EXPECT_FALSE(window->Settings().jumpToNewDevices) << "the file itself is read";
    // Folders are listed too, otherwise the one made above could be removed unnoticed.
    QStringList left = QDir(settings).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList expected = theirs + QStringList{"ZORuviziv.ini", "ZORuviziv.ini.QwErTy"};
    // Both lists are sorted the same way, since entryList has an order of its own. Comparing them
    // whole also catches an extra file left by the start.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
}
