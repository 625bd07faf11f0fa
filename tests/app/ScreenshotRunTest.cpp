/*
 * Checks the screenshot run at three levels: CScreenshotRun with a window in the test process, the
 * whole program as a child process, and the command line alone. In the first, Prepare() has to
 * come before Open(), which uses the same options, and the window has to go before the run object
 * does. The child process gets folders of the test's own in its environment, so that a stray write
 * shows up there.
 */
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include "main/ScreenshotRun.h"
#include "main/WindowStart.h"
#include "options/ExitStatus.h"
#include "tests/app/WindowFixture.h"

namespace {
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    // Looks at all depths and includes hidden files, as a stray dot file would otherwise be
    // missed. Only files are returned: an empty folder does not count.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
}  // namespace

// The pictures show folders as a user would have them, never the scratch folder the run
// really writes in, and the run leaves that folder as it found the process.
TEST_F(WindowTest, ScreenshotRunShowsNeutralFoldersAndWritesOnlyInItsScratchFolder) {
    const QString before = QDir::currentPath();
    // Declared outside the block because the path is still needed after the run object is gone.
    QString scratch;
    {
        // The block ends the run's life before the last two checks, which look at what its
        // destructor leaves behind.
        CScreenshotRun run;
        SWindowOptions options = Options();
        std::string error;
        ASSERT_TRUE(run.Prepare(folder.filePath("shots"), options, error)) << error;
        scratch = run.Scratch();
        Open(options);
        // The log line tells that the log file is in use, so the checks on its folder and content
        // wait for it, for 5 seconds at most.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Logged("Start System Messages file logging."); }, 5000));
        // MatchRecursive finds the page below the top level too. With no match, value(0) gives a
        // null pointer where an index would be out of range.
        Tree()->setCurrentItem(Tree()->findItems("Program Settings", Qt::MatchRecursive).value(0));
        for (const char* name :
             {"edtSettingsUpdatePath", "edtSettingsUpdateLogPath", "edtSettingsServiceLogPath"})
            EXPECT_TRUE(Find<QLineEdit>(name)->text().startsWith("~/Documents/Quantar Manager/"))
                << name;
        EXPECT_EQ(Find<QLineEdit>("edtSettingsSystemMessagesLogPath")->text(),
                  "~/.local/state/quantar-manager/");
        // Neither the scratch folder nor the temporary folder around it may appear in the
        // messages, since those are in the pictures too.
        EXPECT_FALSE(LogText().contains(scratch)) << LogText().toStdString();
        EXPECT_FALSE(LogText().contains(QDir::tempPath())) << LogText().toStdString();
        EXPECT_TRUE(LogText().contains("Log System Messages to ~/.local/state/quantar-manager/"));

        // What the window writes lands inside the scratch folder.
        const QStringList logs = QDir(QDir(scratch).filePath("~/.local/state/quantar-manager"))
                                     .entryList({"*_SysMsg.log"});
        EXPECT_EQ(logs.size(), 1);
        // The fixture owns the window and would keep it beyond this block, so it is destroyed by
        // hand while the run and its scratch folder still exist.
        window.reset();
    }
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_FALSE(QFileInfo::exists(scratch));
}

// The whole program: pictures of every page, and nothing written in the home, temporary or
// working folder.
TEST(ScreenshotProgram, WritesThePicturesAndNothingElse) {
    EnsureApplication();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    // The folder "shots" is not made here: the program has to create it.
    for (const char* name : {"home", "tmp", "work", "runtime"})
        ASSERT_TRUE(dir.mkpath(name));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home, configuration, data, temporary and runtime folders all lie under the test's root, so
    // the user's real ones are not used.
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    env.insert("XDG_DATA_HOME", dir.filePath("home/.local/share"));
    env.insert("TMPDIR", dir.filePath("tmp"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.filePath("work"));
    program.start(QUANTAR_MANAGER, {"--simulate", "--screenshots", dir.filePath("shots")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    // Picture names start with a two-digit number, as in "03-Quantar-QW24080007-.png". The checks
    // accept any number and match the rest of the name.
    const QStringList shots = QDir(dir.filePath("shots")).entryList({"*.png"});
    // Fixtures come in the order their reads end; the one in its bootloader is named by its
    // bridge.
    EXPECT_EQ(shots.filter(QRegularExpression("^\\d\\d-Quantar-QW24080007-\\.png$")).size(), 1)
        << shots.join(' ').toStdString();
    // A text filter matches anywhere in a name. With its ".png", the first entry does not also
    // match "Quantar-Manager-Program-Settings.png", so each count stays 1.
    for (const char* page : {"Quantar-Manager.png", "Quantar-Manager-Program-Settings.png",
                             "Quantar-Manager-System-messages.png"})
        EXPECT_EQ(shots.filter(page).size(), 1) << page;
    // The runtime folder is left out: the program may write there.
    for (const char* untouched : {"home", "tmp", "work"})
        EXPECT_EQ(FilesUnder(dir.filePath(untouched)), QStringList()) << untouched;
}

// The pictures' palette is light or dark, and only for a screenshot run.
TEST(ScreenshotPaletteOption, TakesLightOrDarkWithScreenshotsOnly) {
    const struct {
        std::vector<const char*> args;
        int exitCode;  // -1: the window starts
        const char* palette;
    } cases[] = {
        {{"--screenshots", "shots", "--palette", "dark"}, -1, "dark"},
        {{"--screenshots", "shots", "--palette", "light"}, -1, "light"},
        {{"--screenshots", "shots"}, -1, ""},
        {{"--screenshots", "shots", "--palette", "pink"}, cliexit::kUsage, ""},
        {{"--palette", "dark"}, cliexit::kUsage, ""},
    };
    for (const auto& c : cases) {
        // The parser gets its arguments as main() does, with the program name first.
        std::vector<const char*> args{"quantar-manager"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A new object for each case, so that a palette taken in one row cannot show up in the
        // next.
        SWindowStart start;
        EXPECT_EQ(ParseWindowCommandLine(static_cast<int>(args.size()), args.data(), start),
                  c.exitCode)
            << c.args.back();
        // The palette counts only when the window would start; after a usage error it is not
        // looked at.
        if (c.exitCode < 0) {
            EXPECT_EQ(start.palette, c.palette);
        }
    }
}
