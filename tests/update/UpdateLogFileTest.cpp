/*
 * Checks the update log writer in a temporary folder: time and serial make the file name, and a
 * second call with the same two appends to the file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "update/UpdateLogFile.h"

TEST(UpdateLogFile, NamedByTimeAndSerialAndAppended) {
    QTemporaryDir dir;
    const std::string folder = dir.filePath("logs/update").toStdString();
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    const std::string path = WriteUpdateLogFile(folder, "F-1001", "first\r\n", at);
    EXPECT_EQ(path, folder + "/2026-03-04_05-06-07_F-1001_Update.log");
    EXPECT_EQ(WriteUpdateLogFile(folder + "/", "F-1001", "second\r\n", at), path);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\r\nsecond\r\n"));
}

TEST(UpdateLogFile, SerialFromTheFixtureNeverLeavesTheFolder) {
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Dots, slashes, the blank, the line break and the wildcards all drop out of the serial, which
    // leaves etcpasswd as one plain name part.
    const std::string path =
        WriteUpdateLogFile(dir.path().toStdString(), "../../etc/pass wd\n*?", "x", at);
    EXPECT_EQ(path, dir.path().toStdString() + "/2026-03-04_05-06-07_etcpasswd_Update.log");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}
