#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "options/HelpAllFormatter.h"

// quantar's --help: wrapped to width columns, the command shown as required in the usage line,
// and a command's help followed by the global options it takes as well.
class CCliHelpFormatter : public CHelpAllFormatter {
  public:
    explicit CCliHelpFormatter(int width);

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_footer(const CLI::App* app) const override;
    std::string make_option(const CLI::Option* opt, bool isPositional) const override;
    std::string make_subcommand(const CLI::App* sub) const override;

  private:
    // "  name" in the left column, text wrapped in the right one.
    std::string Entry(const std::string& name, const std::string& text) const;
    std::string Wrapped(const std::string& text, int indent) const;

    int width_;
};

// The width of quantar's help: the terminal's when standard output is one, else 80.
int HelpWidth();
