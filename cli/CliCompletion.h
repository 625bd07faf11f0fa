#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <vector>

// Shell completion made from a program's own option tree, so it knows every command and
// option the program has, and the choices of those that have a fixed set.
// Where an option's type does not tell all: how its value is completed.
struct SValueCompletion {
    std::vector<std::string> words{};      // offered as they stand
    std::string fileSuffix{};              // with words: also the files with this ending
    std::vector<std::string> listWords{};  // words for a comma-separated list of them
    bool serials = false;                  // the serials the serials command prints
};

// What completion knows beyond the option tree, by option name ("--simulate").
struct SCompletionHints {
    std::map<std::string, SValueCompletion> values;
    // The words after the program that print one line per bridge, its serial first ("list"),
    // and the options of the line being completed that it is given too (the bridge choice).
    std::vector<std::string> serialsCommand;
    std::vector<std::string> passedOptions;
};

// Values are completed by their type: choices "{a,b}", a folder where it holds "DIR", files
// where it holds "FILE" or "PATH", else not at all; hints go before the type.
std::string BashCompletion(CLI::App& app, const std::string& program,
                           const SCompletionHints& hints = {});
std::string ZshCompletion(CLI::App& app, const std::string& program,
                          const SCompletionHints& hints = {});

// A hidden --completion bash|zsh that prints the script of app's whole tree, as it stands when
// the command line is parsed, and ends with status 0.
void AddCompletionOption(CLI::App& app, const std::string& program, SCompletionHints hints = {});
