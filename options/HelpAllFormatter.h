#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

// --help-all: the usual help, then each command's arguments and options under a heading of
// its own ("Options of dmx:"), which help2man turns into a section of the manual page.
class CHelpAllFormatter : public CLI::Formatter {
  public:
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        if (mode != CLI::AppFormatMode::All)
            return CLI::Formatter::make_subcommands(app, mode);
        std::string out = CLI::Formatter::make_subcommands(app, CLI::AppFormatMode::Normal);
        const auto visible = [](const CLI::App* sub) {
            return !sub->get_name().empty() && !sub->get_group().empty();
        };
        for (const CLI::App* sub : app->get_subcommands(visible)) {
            const CLI::Option* help = sub->get_help_ptr();
            const auto positionals = sub->get_options([](const CLI::Option* option) {
                return option->get_positional() && !option->nonpositional() &&
                       !option->get_group().empty();
            });
            const auto options = sub->get_options([help](const CLI::Option* option) {
                return option->nonpositional() && option != help && !option->get_group().empty();
            });
            if (!positionals.empty())
                out += make_group("Arguments of " + sub->get_name(), true, positionals);
            if (!options.empty())
                out += make_group("Options of " + sub->get_name(), false, options);
        }
        return out;
    }
};
