#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/CIniFile.h"
#include "support/ProgramSettings.h"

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
    EXPECT_EQ(ini.ReadString("Program Settings", "Supported_Model_3", ""),
              "Quantar QL-Spot, v2; beta");
    EXPECT_EQ(ini.ReadString("Program Settings", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Update_QL", "PIXMAIN", 0), 0x9083);
    EXPECT_EQ(ini.ReadInteger("Update_QL", "pixData", 0), 0x9090);
    EXPECT_EQ(ini.ReadInteger("Update_QL", "pixSeBo", -7), -7);
    EXPECT_EQ(ParseIniInteger("-12"), -12);
    EXPECT_FALSE(ParseIniInteger("$"));
    EXPECT_FALSE(ParseIniInteger("12abc"));
    EXPECT_FALSE(ParseIniInteger("--1"));
}

TEST(ProgramSettings, ModelsSkipEmptyValuesAndCompareWithoutCase) {
    const std::string path = ::testing::TempDir() + "program-settings-test.ini";
    {
        std::ofstream out(path);
        out << "[Program Settings]\nSupported_Models_Count=3\nSupported_Model_1=Quantar QL-Wash\n"
               "Supported_Model_3=Quantar QL-Spot\nDMX_Modes_Filemask=QL_DMX_V%s.pdf\n";
    }
    const SProgramSettings settings = ReadProgramSettings(path);
    EXPECT_EQ(settings.supportedModels,
              (std::vector<std::string>{"Quantar QL-Wash", "Quantar QL-Spot"}));
    EXPECT_TRUE(settings.IsSupportedModel("QUANTAR ql-wash"));
    EXPECT_FALSE(settings.IsSupportedModel("Quantar QL"));
    EXPECT_EQ(settings.dmxModesFileMask, "QL_DMX_V%s.pdf");
    std::remove(path.c_str());

    const SProgramSettings none = ReadProgramSettings(path);  // gone: no model at all
    EXPECT_TRUE(none.supportedModels.empty());
}
