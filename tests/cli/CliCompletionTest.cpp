#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cli/CliCompletion.h"
#include "options/ExitStatus.h"
#include "tests/cli/QuantarProcess.h"

namespace {
struct SCompletionCase {
    QStringList words;  // as bash splits the line; the last one is the word being completed
    QString expected;   // COMPREPLY, sorted, separated by blanks
};

// Runs bash's completion function of script over each line, as bash would on Tab.
void ExpectCompletions(const QString& script, const QString& function,
                       const std::vector<SCompletionCase>& cases) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("completion.bash"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir("empty"));  // no file names to complete
    for (const SCompletionCase& test : cases) {
        QString words;
        for (const QString& word : test.words)
            words += " '" + word + "'";
        const QString line =
            "source '" + file.fileName() + "'; cd '" + folder.filePath("empty") +
            "'; COMP_WORDS=(" + words + "); COMP_CWORD=" + QString::number(test.words.size() - 1) +
            "; " + function + "; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd ' '";
        QProcess bash;
        bash.start("bash", {"--norc", "--noprofile", "-c", line});
        ASSERT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()).trimmed().toStdString(),
                  test.expected.toStdString())
            << test.words.join(' ').toStdString();
    }
}

// A small tool with what the real one has: global options that fall through to the
// commands, a choice, an optional value, a positional with choices, a nested command, a
// hidden option.
struct STool {
    CLI::App app{"tool"};
    std::string color, scenario, kind, remote;
    bool flag = false;

    STool() {
        app.fallthrough();
        app.add_option("--color", color, "Colour")->check(CLI::IsMember({"red", "green"}));
        app.add_option("--scenario", scenario, "Scenario")->expected(0, 1);
        auto* show = app.add_subcommand("show", "Show");
        show->add_option("kind", kind, "Kind")->check(CLI::IsMember({"short", "long"}));
        show->add_flag("--all", flag, "All");
        auto* remote = app.add_subcommand("remote", "Remote");
        remote->add_subcommand("add", "Add")->add_option("--name", this->remote, "Name");
        remote->add_subcommand("drop", "Drop");
        app.add_flag("--hidden", flag, "Not shown")->group("");
        // Added after the commands, as a later global option would be.
        app.add_flag("--events", flag, "Events");
    }
};
}  // namespace

// The script follows the tree: commands and their options, values of options (also those
// given with "="), an optional value before a command, positionals, nested commands.
TEST(Completion, BashCompletesFromTheWholeOptionTree) {
    STool tool;
    const QString script = QString::fromStdString(BashCompletion(tool.app, "tool"));
    ExpectCompletions(
        script, "_tool",
        {
            {{"tool", ""}, "remote show"},
            {{"tool", "--"}, "--color --events --help --scenario"},
            {{"tool", "--e"}, "--events"},
            {{"tool", "--hid"}, ""},
            {{"tool", "--color", ""}, "green red"},
            {{"tool", "--color", "=", "g"}, "green"},
            {{"tool", "--color", "="}, "green red"},
            {{"tool", "--color", "red", "s"}, "show"},
            {{"tool", "--scenario", "mine", "s"}, "show"},       // the optional value was given
            {{"tool", "--scenario", "show", ""}, "long short"},  // no value: show is the command
            {{"tool", "show", ""}, "long short"},
            {{"tool", "show", "long", ""}, ""},
            {{"tool", "show", "--"}, "--all --color --events --help --scenario"},
            {{"tool", "--events", "show", "--color", "red", "l"}, "long"},
            {{"tool", "remote", ""}, "add drop"},
            {{"tool", "remote", "add", "--n"}, "--name"},
            {{"tool", "remote", "add", "--color", ""}, "green red"},
        });
}

// zsh takes the script as it is (syntax only: its completion system needs a terminal).
TEST(Completion, ZshScriptIsValid) {
    if (QStandardPaths::findExecutable("zsh").isEmpty())
        GTEST_SKIP() << "zsh is not installed";
    STool tool;
    const std::string script = ZshCompletion(tool.app, "tool");
    EXPECT_NE(script.find("#compdef tool"), std::string::npos);
    EXPECT_NE(script.find("'--color=[Colour]:value:(red green)'"), std::string::npos) << script;
    EXPECT_NE(script.find("_tool_remote_add"), std::string::npos) << script;
    EXPECT_EQ(script.find("--hidden"), std::string::npos) << script;
    const SRun quantar = Quantar({"--completion", "zsh"});
    ASSERT_EQ(quantar.exitCode, 0) << quantar.err.toStdString();
    for (const QByteArray& text : {QByteArray::fromStdString(script), quantar.out.toUtf8()}) {
        QProcess zsh;
        zsh.start("zsh", {"-n"});
        zsh.write(text);
        zsh.closeWriteChannel();
        ASSERT_TRUE(zsh.waitForFinished(10000));
        EXPECT_EQ(zsh.exitCode(), 0) << zsh.readAllStandardError().toStdString();
    }
}

// The script quantar prints for its own tree.
TEST(Completion, QuantarCompletesItsCommandsOptionsAndValues) {
    const SRun run = Quantar({"--completion", "bash"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    ExpectCompletions(run.out, "_quantar",
                      {
                          {{"quantar", "--driver", ""}, "auto libftdi sim tty"},
                          {{"quantar", "--simulate", "current", "lo"}, "log"},
                          {{"quantar", "log", ""}, "error service"},
                          {{"quantar", "dmx", "--a"}, "--address"},
                          {{"quantar", "dmx", "--j"}, "--json"},
                          {{"quantar", "doctor", "--u"}, "--udev-rule"},
                          {{"quantar", "--comp"}, ""},
                          {{"quantar", "--completion", "zsh", "--vers"}, "--version"},
                      });
    EXPECT_EQ(Quantar({"--completion", "fish"}).exitCode, cliexit::kUsage);
}

// Each program names itself and its version, and quantar's --help-all holds every command's
// options (its manual page is made of it).
TEST(Completion, VersionAndHelpAll) {
    for (const char* program : {QUANTAR_CLI, QUANTAR_SIM, QUANTAR_MANAGER}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        const SRun run = RunProgram(program, {"--version"}, environment);
        EXPECT_EQ(run.exitCode, 0) << program;
        EXPECT_EQ(run.out, QDir(program).dirName() + " " QUANTAR_VERSION "\n") << program;
    }
    const SRun help = Quantar({"--help-all"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"Options of dmx:", "--signal-loss INT",
                             "Arguments of log:", "Options of support-bundle:"})
        EXPECT_TRUE(help.out.contains(text)) << text;
    EXPECT_FALSE(help.out.contains("--completion"));
}
