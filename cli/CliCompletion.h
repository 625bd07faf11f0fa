#pragma once

#include <CLI/CLI.hpp>
#include <string>

// Shell completion made from a program's own option tree, so it knows every command and
// option the program has, and the choices of those that have a fixed set.
std::string BashCompletion(CLI::App& app, const std::string& program);
std::string ZshCompletion(CLI::App& app, const std::string& program);

// A hidden --completion bash|zsh that prints the script of app's whole tree, as it stands when
// the command line is parsed, and ends with status 0.
void AddCompletionOption(CLI::App& app, const std::string& program);
