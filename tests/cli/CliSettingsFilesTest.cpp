#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"

// A damaged user settings file (here: 120,000 sections, 1.1 MB) is not read by
// quantar update: it says so and takes the defaults.
TEST(CommandLineSettingsFiles, AnOversizedUserSettingsFileIsRefusedWithALine) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
    const QString path = home.filePath("config/ZORuviziv/ZORuviziv.ini");
    QFile settings(path);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(("[Settings]\nUpdateLogPath=" + home.filePath("logs") + "\n").toUtf8());
    for (int i = 0; i < 120000; ++i)
        settings.write("[S" + QByteArray::number(i) + "]\n");
    settings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DOCUMENTS_DIR", home.filePath("documents"));
    const SRun run = Quantar({"--simulate", "current", "--yes", "update"}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("The settings file " + path +
                                 " was not read (larger than 1 MB): the defaults are used."))
        << run.err.toStdString();
    EXPECT_FALSE(QDir(home.filePath("logs")).exists()) << "nothing of the file was taken";
}
