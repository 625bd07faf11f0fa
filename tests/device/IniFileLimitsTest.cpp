/*
 * Holds the ini reader to its limits: parsing time, file size, kind of file and the number of
 * models asked for. Texts are either parsed directly or written to a temporary file and loaded,
 * then read back through the lookup calls. A refused file must leave both a reason and no values,
 * and the program settings must pass that reason on in a message of their own. The files are made
 * with exact sizes, as the size limit is tested at the last byte allowed and at one more.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "settings/CIniFile.h"
#include "settings/ProgramSettings.h"
#include "tests/support/FifoUnblocker.h"

namespace {
// Binary mode keeps the size exactly that of the text. The unnamed stream is closed at the end of
// its statement, so the file is complete when its path is returned.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
}  // namespace

// Each new section used to be compared with every earlier one: 100,000 took half a minute.
TEST(IniFileLimits, ManySectionsParseInLinearTime) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "[S" + std::to_string(i) + "]\n";
    // Names the last of the sections S0 to S99999 again in lower case, so the key is found under
    // "S99999" only if the repeat was matched to the earlier section.
    text += "[s99999]\nKey=last\n";
    // The text comes to 888,908 bytes, so a file of this kind would still be within the limit for
    // loading.
    ASSERT_LT(text.size(), CIniFile::kMaxFileBytes);
    CIniFile ini;
    const auto start = std::chrono::steady_clock::now();
    ini.Parse(text);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(10));  // generous: linear takes milliseconds
    EXPECT_EQ(ini.ReadString("S99999", "KEY", ""), "last");
}

TEST(IniFileLimits, RepeatedNamesMeanTheFirstOneWithoutRegardToCase) {
    CIniFile ini;
    // The third header repeats the first in lower case, so z joins x and X under [A]. Reading x
    // gives 1, the first of the two entries.
    ini.Parse("[A]\nx=1\nX=2\n[b]\ny=3\n[a]\nz=4\n");
    EXPECT_EQ(ini.ReadString("a", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "Z", ""), "4");
    ini.WriteString("B", "Y", "5");
    ini.WriteString("c", "w", "6");
    // Writing "B", "Y" changes the existing y and keeps the spelling of the file; the second X
    // stays, z has moved up to [A], and the unknown section c is added at the end.
    EXPECT_EQ(ini.Text(), "[A]\nx=1\nX=2\nz=4\n\n[b]\ny=5\n\n[c]\nw=6\n");
}

TEST(IniFileLimits, AFileOverOneMegabyteIsRefusedWithAReason) {
    const std::string sane = WriteFile("ini-limit-sane.ini", "[A]\nKey=1\n");
    std::string big = "[A]\nKey=1\n";
    // Starts with a valid key and is one byte too long, so nothing but its size can be the reason
    // for the refusal.
    big.resize(CIniFile::kMaxFileBytes + 1, '\n');
    const std::string huge = WriteFile("ini-limit-huge.ini", big);

    CIniFile ini;
    EXPECT_TRUE(ini.Load(sane));
    EXPECT_TRUE(ini.LoadError().empty());
    EXPECT_FALSE(ini.Load(huge));
    EXPECT_EQ(ini.LoadError(), "larger than 1 MB");
    // The default 7 comes back, neither the 1 in the refused file nor the 1 loaded from the good
    // file before it.
    EXPECT_EQ(ini.ReadInteger("A", "Key", 7), 7) << "nothing of it is read";
    EXPECT_FALSE(ini.Load(::testing::TempDir() + "ini-limit-missing.ini"));
    EXPECT_TRUE(ini.LoadError().empty()) << "a missing file is no error";
    std::remove(sane.c_str());
    std::remove(huge.c_str());
}

// Only a regular file is read: a FIFO held the start for ever, a link to /dev/zero gave bytes
// without end. Each is refused at once, with what it is.
TEST(IniFileLimits, OnlyARegularFileIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = dir.filePath("fifo.ini").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.filePath("folder.ini").toStdString();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string zero = dir.filePath("zero.ini").toStdString();
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    // The answer expected for the link is that for the FIFO itself, so the kind is judged by the
    // link's target.
    const std::string linkToFifo = dir.filePath("link.ini").toStdString();
    ASSERT_EQ(::symlink(fifo.c_str(), linkToFifo.c_str()), 0);
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {fifo, "a FIFO, no regular file"},
        {linkToFifo, "a FIFO, no regular file"},
        {zero, "a character device, no regular file"},
        {folder, "a folder, no regular file"},
    };
    // Opening a FIFO for reading normally blocks until someone opens it for writing. The helper
    // stands by before the first Load, and the check after the loop asks whether it had to step
    // in.
    const CFifoUnblocker unblocker(fifo);
    for (const auto& c : cases) {
        CIniFile ini;
        EXPECT_FALSE(ini.Load(c.path)) << c.path;
        EXPECT_EQ(ini.LoadError(), c.said) << c.path;
    }
    EXPECT_FALSE(unblocker.Unblocked()) << "an open waited for a writer";

    // The bound is the limit itself: a file of exactly 1 MB is read.
    std::string full = "[A]\nKey=1\n";
    full.resize(CIniFile::kMaxFileBytes, '\n');
    const std::string limit = WriteFile("ini-limit-exact.ini", full);
    CIniFile ini;
    EXPECT_TRUE(ini.Load(limit)) << ini.LoadError();
    EXPECT_EQ(ini.ReadInteger("A", "Key", 7), 1);
    std::remove(limit.c_str());
}

TEST(IniFileLimits, ProgramSettingsBoundTheModelCountAndTellARefusedFile) {
    // Models 1, 1000 and 1001 are in the file. With a huge count, decimal or hexadecimal, 1 and
    // 1000 are read and 1001 is not, so the bound is 1000 and gaps are skipped; a count of 1 stops
    // after the first, and -5 reads none.
    struct Case {
        const char* count;
        std::vector<std::string> models;
    } cases[] = {
        {"9223372036854775807", {"Quantar QL-Wash", "Quantar QL-Spot"}},  // looped for ever
        {"$7FFFFFFFFFFFFFFF", {"Quantar QL-Wash", "Quantar QL-Spot"}},
        {"1", {"Quantar QL-Wash"}},
        {"-5", {}},
    };
    for (const auto& c : cases) {
        const std::string path =
            WriteFile("ini-limit-models.ini", std::string("[Program Settings]\n") +
                                                  "Supported_Models_Count=" + c.count +
                                                  "\nSupported_Model_1=Quantar QL-Wash\n"
                                                  "Supported_Model_1000=Quantar QL-Spot\n"
                                                  "Supported_Model_1001=Quantar QL-Beam\n");
        const SProgramSettings settings = ReadProgramSettings(path);
        EXPECT_EQ(settings.supportedModels, c.models) << c.count;
        EXPECT_TRUE(settings.loadError.empty());
        std::remove(path.c_str());
    }

    std::string big = "[Program Settings]\nSupported_Models_Count=1\nSupported_Model_1=Q\n";
    // The padding follows a valid model entry, so an empty list shows that the start of the file
    // was not used either.
    big.resize(CIniFile::kMaxFileBytes + 1, ';');
    const std::string huge = WriteFile("ini-limit-program.ini", big);
    const SProgramSettings refused = ReadProgramSettings(huge);
    EXPECT_TRUE(refused.supportedModels.empty());
    EXPECT_EQ(refused.loadError, "The program settings file " + huge +
                                     " was not read (larger than 1 MB): no fixture model is "
                                     "supported.");
    std::remove(huge.c_str());
}
