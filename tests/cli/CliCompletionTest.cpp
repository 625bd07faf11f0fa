#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cli/CliCommandTable.h"
#include "cli/CliCompletion.h"
#include "options/ExitStatus.h"
#include "tests/cli/QuantarProcess.h"

namespace {
struct SCompletionCase {
    QStringList words;  // as bash splits the line; the last one is the word being completed
    QString expected;   // COMPREPLY, sorted, separated by blanks
};

// Runs bash's completion function of script over each line, as bash would on Tab, and gives
// COMPREPLY of each, sorted, separated by blanks. It runs in a folder that holds files (a name
// ending in "/" is a folder), none unless given.
QStringList Completions(const QString& script, const QString& function,
                        const std::vector<QStringList>& lines, const QStringList& files = {}) {
    QTemporaryDir folder;
    QFile file(folder.filePath("completion.bash"));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        !QDir(folder.path()).mkdir("empty")) {
        ADD_FAILURE() << "no scratch folder for the script";
        return {};
    }
    for (const QString& name : files) {
        const QString path = folder.filePath("empty/" + name);
        QFile made(path);
        if (name.endsWith('/') ? !QDir().mkpath(path) : !made.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot make " << path.toStdString();
    }
    file.write(script.toUtf8());
    file.close();
    QStringList replies;
    for (const QStringList& wordList : lines) {
        QString words;
        for (const QString& word : wordList)
            words += " '" + word + "'";
        const QString line =
            "source '" + file.fileName() + "'; cd '" + folder.filePath("empty") +
            "'; COMP_WORDS=(" + words + "); COMP_CWORD=" + QString::number(wordList.size() - 1) +
            "; " + function + "; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd ' '";
        QProcess bash;
        bash.start("bash", {"--norc", "--noprofile", "-c", line});
        EXPECT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        replies << QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
    }
    return replies;
}

void ExpectCompletions(const QString& script, const QString& function,
                       const std::vector<SCompletionCase>& cases, const QStringList& files = {}) {
    std::vector<QStringList> lines;
    for (const SCompletionCase& test : cases)
        lines.push_back(test.words);
    const QStringList replies = Completions(script, function, lines, files);
    ASSERT_EQ(replies.size(), static_cast<qsizetype>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(replies[i].toStdString(), cases[i].expected.toStdString())
            << cases[i].words.join(' ').toStdString();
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

// Each value is completed by what it is: the scenarios' names and JSON files for --simulate,
// components and PgmIds for --select, the serials of the bridges the line's own bridge
// options give for --device, files and folders only where the value is one.
TEST(Completion, QuantarCompletesEachValueByWhatItIs) {
    const SRun run = Quantar({"--completion", "bash"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString q = QUANTAR_CLI;  // the serials are asked of the program the line names
    ExpectCompletions(
        run.out, "_quantar",
        {
            {{q, "--simulate", "cu"}, "current"},
            {{q, "--simulate", "c"}, "check current"},  // the value is optional: or a command
            {{q, "--simulate", "b"}, "bootloader"},     // b.txt is no scenario
            {{q, "--simulate", "a"}, "a.json"},
            {{q, "--simulate", "s"}, "sub support-bundle"},
            {{q, "--simulate", "current", "--simulate", "o"}, "old"},
            {{q, "update", "--select", "ma"}, "main-program"},
            {{q, "update", "--select", "n"}, "newer"},
            {{q, "update", "--select", "908"}, "9081 9082 9083"},
            {{q, "update", "--select", "9083,c"}, "9083,control-panel"},
            {{q, "update", "--select", "9083,n"}, ""},  // newer stands alone
            {{q, "--simulate", "current", "--device", ""}, "QW25030001"},
            {{q, "--simulate", "=", "old", "--device", ""}, "QW19110042"},
            {{q, "--simulate", "current", "--simulate", "old", "info", "--device", "QW1"},
             "QW19110042"},
            {{q, "--simulate", "--device", ""}, "QW19110042 QW24080007 QW25030001"},
            {{q, "dmx", "--address", ""}, ""},
            {{q, "--trace", ""}, "a.json b.txt sub"},
            {{q, "log", "error", "--output", "b"}, "b.txt"},
            {{q, "check", "--folder", ""}, "sub"},
        },
        {"a.json", "b.txt", "sub/"});
}

// Every command of the table reaches the help (and so the manual page, made of --help-all) and
// the completion, with each of its options.
TEST(Completion, HelpAndCompletionHoldEveryCommandOfTheTable) {
    const std::vector<SCliCommand> commands = CliCommands();
    CLI::App tree;  // each entry's options, as the entry declares them
    std::vector<CLI::App*> declared;
    for (const SCliCommand& command : commands) {
        declared.push_back(tree.add_subcommand(command.name));
        if (command.options)
            command.options(*declared.back());
    }
    const auto words = [](const QString& text) { return text.simplified(); };
    const SRun help = Quantar({"--help"});
    const SRun helpAll = Quantar({"--help-all"});
    const SRun bash = Quantar({"--completion", "bash"});
    ASSERT_EQ(help.exitCode, 0);
    ASSERT_EQ(helpAll.exitCode, 0);
    ASSERT_EQ(bash.exitCode, 0);

    QStringList names;
    std::vector<QStringList> lines{{"quantar", ""}};
    for (const SCliCommand& command : commands) {
        const QString name = QString::fromStdString(command.name);
        names << name;
        EXPECT_TRUE(words(help.out).contains(words(name + " " + command.help.c_str())))
            << command.name;
        lines.push_back({"quantar", name, "--"});
    }
    names.sort();
    const QStringList replies = Completions(bash.out, "_quantar", lines);
    ASSERT_EQ(replies.size(), static_cast<qsizetype>(lines.size()));
    EXPECT_EQ(replies[0].toStdString(), names.join(' ').toStdString());

    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string& name = commands[i].name;
        const CLI::App* sub = declared[i];
        const QStringList offered = replies[i + 1].split(' ');
        for (const CLI::Option* option : sub->get_options()) {
            if (option == sub->get_help_ptr())
                continue;
            const std::string heading =
                (option->get_positional() && !option->nonpositional() ? "Arguments of "
                                                                      : "Options of ") +
                name + ":";
            const qsizetype start = helpAll.out.indexOf(QString::fromStdString(heading) + "\n");
            ASSERT_GE(start, 0) << heading;
            const QString section =
                helpAll.out.mid(start, helpAll.out.indexOf("\n\n", start) - start);
            EXPECT_TRUE(section.contains("\n  " + QString::fromStdString(option->get_name()) + " "))
                << heading << " " << option->get_name();
            for (const std::string& longName : option->get_lnames())
                EXPECT_TRUE(offered.contains(QString::fromStdString("--" + longName)))
                    << name << " --" << longName << ": " << replies[i + 1].toStdString();
        }
    }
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
    for (const char* text :
         {"Options of dmx:", "--signal-loss N", "Arguments of log:", "Options of support-bundle:"})
        EXPECT_TRUE(help.out.contains(text)) << text;
    EXPECT_FALSE(help.out.contains("--completion"));
}
