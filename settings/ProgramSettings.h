#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The two words a factory reset request carries and the fixture checks. They belong to the
// fixture's firmware, so they come from the program settings file, not from the code.
struct SFactoryResetGuard {
    bool present = false;  // both words were in the file, each a 16-bit value
    uint16_t word1 = 0;
    uint16_t word2 = 0;
};

// The read-only program settings: which fixture models the tool supports (by their bridge's
// description), the file mask of the DMX modes documents and the factory reset guard words.
struct SProgramSettings {
    // More would be a damaged file: a larger count reads this many.
    static constexpr long long kMaxSupportedModels = 1000;

    std::vector<std::string> supportedModels;
    std::string dmxModesFileMask;
    SFactoryResetGuard factoryResetGuard;
    // The line to show when the file is there but was not read (the defaults are used).
    std::string loadError;

    bool IsSupportedModel(const std::string& description) const;  // case-insensitive
};

constexpr const char* kSettingsBaseName = "ZORuviziv";
constexpr const char* kFactoryResetGuardKey1 = "Factory_Reset_Guard_Word_1";
constexpr const char* kFactoryResetGuardKey2 = "Factory_Reset_Guard_Word_2";

SProgramSettings ReadProgramSettings(const std::string& path);

// Names the folder taken in place of /etc for the administrator's
// quantar-manager/ZORuviziv.ini; for tests and unusual installs.
constexpr const char* kSysconfDirVariable = "QUANTAR_SYSCONFDIR";

// The folder of the shipped data (program settings, example updates, DMX modes documents):
// beside the executable in the build tree, share/quantar-manager once installed; empty when
// there is none.
std::string FindShippedDataFolder();
// $QUANTAR_SYSCONFDIR/quantar-manager/ZORuviziv.ini, /etc/ unless the variable is set.
std::string AdministratorSettingsFile();
// The program settings file: beside the executable (the build tree), else the administrator's
// (AdministratorSettingsFile()) when it exists, else the shipped one; empty when there is none.
std::string FindProgramSettingsFile();
