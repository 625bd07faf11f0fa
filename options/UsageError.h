#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// The one of names that word is a slip of (a letter wrong, missing, extra or two swapped; two
// in a longer word), or that it begins when it begins no other; empty when none is near.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// What a usage error says, without the program's name: CLI11's text, or for a word where a
// command belongs, that it is no command and which one is near.
std::string UsageErrorText(const CLI::App& app, const CLI::Error& error);
