#pragma once

#include <string>
#include <vector>

// The read-only program settings: which fixture models the tool supports (by their bridge's
// description) and the file mask of the DMX modes documents.
struct SProgramSettings {
    // More would be a damaged file: a larger count reads this many.
    static constexpr long long kMaxSupportedModels = 1000;

    std::vector<std::string> supportedModels;
    std::string dmxModesFileMask;
    // The line to show when the file is there but was not read (the defaults are used).
    std::string loadError;

    bool IsSupportedModel(const std::string& description) const;  // case-insensitive
};

constexpr const char* kSettingsBaseName = "ZORuviziv";

SProgramSettings ReadProgramSettings(const std::string& path);
// The program settings file: beside the executable, else in the installed data folder;
// empty when there is none.
std::string FindProgramSettingsFile();
