#pragma once

#include <string>
#include <vector>

// The read-only program settings: which fixture models the tool supports (by their bridge's
// description) and the file mask of the DMX modes documents.
struct SProgramSettings {
    std::vector<std::string> supportedModels;
    std::string dmxModesFileMask;

    bool IsSupportedModel(const std::string& description) const;  // case-insensitive
};

constexpr const char* kSettingsBaseName = "ZORuviziv";

SProgramSettings ReadProgramSettings(const std::string& path);
// The program settings file: beside the executable, else in the installed data folder;
// empty when there is none.
std::string FindProgramSettingsFile();
