#pragma once
// Help screens and usage lines in the layout of modern command-line tools: a description, a
// usage line, then "Commands:", "Arguments:" and "Options:" blocks, each aligned on its own
// longest entry.

#include <vexa_embedder/main/command_line/grammar.hpp>

#include <span>
#include <string>
#include <string_view>

namespace vexa_cli {

// Null `command` means the program itself.
std::string render_help(const grammar::CommandSpec* command, std::string_view bin,
                        std::string_view server_default);
std::string render_help_command_help(std::string_view bin);

// "{bin} [OPTIONS] [COMMAND]", "{bin} search [OPTIONS] <QUERY>", ...
std::string full_usage(const grammar::CommandSpec* command, std::string_view bin);
std::string help_command_usage(std::string_view bin);
// The usage that names only what matters to an error: the options already given, in the order
// given, then every positional argument of the command.
std::string focused_usage(const grammar::CommandSpec* command, std::string_view bin,
                          std::span<const grammar::OptionSpec* const> used);

// "--top-k <TOP_K>" or "--force": how errors name an option.
std::string option_label(const grammar::OptionSpec& option);

}  // namespace vexa_cli
