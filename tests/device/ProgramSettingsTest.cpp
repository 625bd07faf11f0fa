/*
 * Checks how ini texts become values and how those become the program's settings: the supported
 * models, the file mask for the DMX modes and the guard words for the factory reset. The first
 * test parses a text in memory; the others go through a file, since the settings are read by path.
 * Missing or unusable entries must end in a default, a shorter list or an absent guard.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "settings/CIniFile.h"
#include "settings/ProgramSettings.h"
#include "sim/SSimScenario.h"

TEST(IniFile, NamesIgnoreCaseValuesStayRaw) {
    CIniFile ini;
    ini.Parse(
        "; comment\r\n"
        "[Program Settings]\r\n"
        "Supported_Models_Count = 3\r\n"
        "supported_model_1=Quantar QL-Wash\r\n"
        "Supported_Model_2=\r\n"
        "SUPPORTED_MODEL_3=Quantar QL-Spot, v2; beta\r\n"
        "[update_QL]\r\n"
        "pixMain=$9083\r\n"
        "pixData=0x9090\r\n"
        "pixSeBo=nonsense\r\n");
    EXPECT_EQ(ini.ReadString("program settings", "SUPPORTED_MODEL_1", ""), "Quantar QL-Wash");
    // Semicolon and comma belong to the value here; the semicolon that begins the first line of
    // the text starts a comment.
    EXPECT_EQ(ini.ReadString("Program Settings", "Supported_Model_3", ""),
              "Quantar QL-Spot, v2; beta");
    EXPECT_EQ(ini.ReadString("Program Settings", "Missing", "dflt"), "dflt");
    // Both $9083 and 0x9090 are read as hexadecimal. A value that is no number, as in pixSeBo,
    // gives the caller's default.
    EXPECT_EQ(ini.ReadInteger("Update_QL", "PIXMAIN", 0), 0x9083);
    EXPECT_EQ(ini.ReadInteger("Update_QL", "pixData", 0), 0x9090);
    EXPECT_EQ(ini.ReadInteger("Update_QL", "pixSeBo", -7), -7);
    EXPECT_EQ(ParseIniInteger("-12"), -12);
    EXPECT_FALSE(ParseIniInteger("$"));
    // The whole text has to be a number: leading digits are not enough, nor is a "$" without
    // digits or a second sign.
    EXPECT_FALSE(ParseIniInteger("12abc"));
    EXPECT_FALSE(ParseIniInteger("--1"));
}

TEST(ProgramSettings, ModelsSkipEmptyValuesAndCompareWithoutCase) {
    const std::string path = ::testing::TempDir() + "program-settings-test.ini";
    {
        // The inner scope closes the stream, so the text is in the file before it is read.
        std::ofstream out(path);
        out << "[Program Settings]\nSupported_Models_Count=3\nSupported_Model_1=Quantar QL-Wash\n"
               "Supported_Model_3=Quantar QL-Spot\nDMX_Modes_Filemask=QL_DMX_V%s.pdf\n";
    }
    const SProgramSettings settings = ReadProgramSettings(path);
    // The count is 3 but number 2 is missing: it is skipped, and the search goes on to number 3.
    EXPECT_EQ(settings.supportedModels,
              (std::vector<std::string>{"Quantar QL-Wash", "Quantar QL-Spot"}));
    EXPECT_TRUE(settings.IsSupportedModel("QUANTAR ql-wash"));
    // The beginning of a supported name is not a match; the whole name has to agree.
    EXPECT_FALSE(settings.IsSupportedModel("Quantar QL"));
    EXPECT_EQ(settings.dmxModesFileMask, "QL_DMX_V%s.pdf");
    std::remove(path.c_str());

    const SProgramSettings none = ReadProgramSettings(path);  // gone: no model at all
    EXPECT_TRUE(none.supportedModels.empty());
}

// The guard words belong to the fixture's firmware: without both in the file there are none.
TEST(ProgramSettings, FactoryResetGuardWordsComeOnlyFromTheFile) {
    struct SCase {
        const char* lines;
        SFactoryResetGuard expected;
    };
    // A word must lie between 0 and 65535: -1 and $10000, which is 65536, are refused. Since 0 is
    // a valid word, a separate flag tells whether there is a guard.
    const SCase cases[] = {
        {"Factory_Reset_Guard_Word_1=$4B56\nFactory_Reset_Guard_Word_2=$D5A2\n",
         {true, 0x4B56, 0xD5A2}},
        {"factory_reset_guard_word_1=0\nFACTORY_RESET_GUARD_WORD_2=65535\n", {true, 0, 0xFFFF}},
        {"Factory_Reset_Guard_Word_1=$4B56\n", {}},
        {"Factory_Reset_Guard_Word_1=$4B56\nFactory_Reset_Guard_Word_2=$10000\n", {}},
        {"Factory_Reset_Guard_Word_1=-1\nFactory_Reset_Guard_Word_2=1\n", {}},
        {"Factory_Reset_Guard_Word_1=word\nFactory_Reset_Guard_Word_2=1\n", {}},
    };
    const std::string path = ::testing::TempDir() + "program-settings-guard.ini";
    for (const SCase& c : cases) {
        std::ofstream(path) << "[Program Settings]\n" << c.lines;
        const SFactoryResetGuard guard = ReadProgramSettings(path).factoryResetGuard;
        EXPECT_EQ(guard.present, c.expected.present) << c.lines;
        // For the refused cases the words must equal those of an empty guard, so a good first word
        // is not handed on without its partner.
        EXPECT_EQ(guard.word1, c.expected.word1) << c.lines;
        EXPECT_EQ(guard.word2, c.expected.word2) << c.lines;
    }
    std::remove(path.c_str());
}

// The shipped file carries the words the simulated fixture expects by default.
TEST(ProgramSettings, ShippedFileHoldsTheGuardWordsOfTheSimulatedFixture) {
    const SFactoryResetGuard guard =
        ReadProgramSettings(QUANTAR_SHIPPED_PROGRAM_SETTINGS).factoryResetGuard;
    // Stops here if there is no guard, as comparing its words would then mean nothing.
    ASSERT_TRUE(guard.present);
    const SSimScenario simulated;
    EXPECT_EQ(guard.word1, simulated.factoryResetGuard[0]);
    EXPECT_EQ(guard.word2, simulated.factoryResetGuard[1]);
}
