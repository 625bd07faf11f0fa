#pragma once

#include <string>

// The folders the tool keeps its files in, as this desktop names them.
enum class EKnownFolder {
    kSettings,   // the user's configuration folder (~/.config)
    kDocuments,  // the user's documents folder
    kData,       // the user's data folder (~/.local/share)
    kState,      // the user's state folder ($XDG_STATE_HOME, ~/.local/state)
};

// The folder with a trailing "/", created when asked; empty, with errorCode set (an errno
// value), when there is none or it cannot be created.
std::string KnownFolder(EKnownFolder folder, bool create, int& errorCode);

// "path" with exactly one trailing "/"; an empty path stays empty.
std::string WithTrailingSlash(const std::string& path);

// Creates the folder with every missing parent; true when it exists afterwards.
bool MakePath(const std::string& path);
