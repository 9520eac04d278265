#include "help_screen.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vexa_cli {

namespace {

using grammar::CommandSpec;
using grammar::OptionSpec;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Two passes: the first finds the widest left column, the second pads to it. In the help of
// "search" the widest option entry is "-n, --namespace <NAMESPACE>" with 27 characters, so "-h,
// --help" with 10 gets 27 - 10 + 2 = 19 spaces. Widths are byte counts, which match the columns
// only while the labels are ASCII. The heading is written even when there are no entries.
void append_block(std::string& out, std::string_view heading, const Entries& entries) {
  std::size_t longest = 0;
  for (const auto& [left, right] : entries) longest = std::max(longest, left.size());
  out += '\n';
  out += heading;
  out += ":\n";
  for (const auto& [left, right] : entries) {
    out += "  ";
    out += left;
    out.append(longest - left.size() + 2, ' ');
    out += right;
    out += '\n';
  }
}

// "-k, --top-k <TOP_K>", or the long form indented to line up where there is no short one.
std::string option_entry(const OptionSpec& option) {
  // Both branches yield four characters, which keeps the "--" of every entry in one column.
  std::string entry = option.short_name ? std::string{'-', option.short_name, ',', ' '} : "    ";
  entry += option_label(option);
  return entry;
}

std::string option_help(const OptionSpec& option, std::string_view server_default) {
  std::string help{option.help};
  const std::string_view shown = option.computed_default ? server_default : option.default_value;
  // A computed default is shown even when its text is empty; a fixed one only when the table gives
  // it.
  if (option.computed_default || !option.default_value.empty()) {
    help += " [default: ";
    help += shown;
    help += ']';
  }
  return help;
}

std::string positional_label(const grammar::PositionalSpec& positional) {
  std::string label{"<"};
  label += positional.value_name;
  label += '>';
  return label;
}

}  // namespace

std::string option_label(const OptionSpec& option) {
  std::string label{"--"};
  label += option.long_name;
  if (!option.value_name.empty()) {
    label += " <";
    label += option.value_name;
    label += '>';
  }
  return label;
}

std::string full_usage(const CommandSpec* command, std::string_view bin) {
  std::string usage{bin};
  if (!command) return usage + " [OPTIONS] [COMMAND]";
  usage += ' ';
  usage += command->name;
  usage += " [OPTIONS]";
  for (const auto& positional : command->positionals) {
    usage += " " + positional_label(positional);
  }
  return usage;
}

std::string help_command_usage(std::string_view bin) {
  return std::string{bin} + " " + std::string{grammar::kHelpCommandName} + " " +
         std::string{grammar::kHelpCommandArguments};
}

std::string focused_usage(const CommandSpec* command, std::string_view bin,
                          std::span<const OptionSpec* const> used) {
  std::string usage{bin};
  if (command) {
    usage += ' ';
    usage += command->name;
  }
  for (const OptionSpec* option : used) usage += " " + option_label(*option);
  if (command) {
    for (const auto& positional : command->positionals) {
      usage += " " + positional_label(positional);
    }
  }
  return usage;
}

std::string render_help(const CommandSpec* command, std::string_view bin,
                        std::string_view server_default) {
  std::string out{command ? command->help : grammar::kAbout};
  out += "\n\nUsage: " + full_usage(command, bin) + "\n";

  Entries options;
  if (!command) {
    Entries commands;
    for (const auto& sub : grammar::kSubcommands) {
      commands.emplace_back(std::string{sub.name}, std::string{sub.help});
    }
    // "help" is no entry of kSubcommands, whose positions must match the Commands alternatives, so
    // its row is added by hand.
    commands.emplace_back(std::string{grammar::kHelpCommandName},
                          std::string{grammar::kHelpCommandHelp});
    append_block(out, "Commands", commands);
    for (const auto& option : grammar::kProgramOnlyOptions) {
      options.emplace_back(option_entry(option), option_help(option, server_default));
    }
  } else {
    // Without this check a command such as "health" would show an empty "Arguments:" block.
    // "Options:" needs none, since the help row is always there.
    if (!command->positionals.empty()) {
      Entries arguments;
      for (const auto& positional : command->positionals) {
        arguments.emplace_back(positional_label(positional), std::string{positional.help});
      }
      append_block(out, "Arguments", arguments);
    }
    for (const auto& option : command->options) {
      options.emplace_back(option_entry(option), option_help(option, server_default));
    }
  }
  // Own options come first, then the global ones, then help, the same order in which the parser
  // looks them up.
  for (const auto& option : grammar::kGlobalOptions) {
    options.emplace_back(option_entry(option), option_help(option, server_default));
  }
  options.emplace_back(option_entry(grammar::kHelp), option_help(grammar::kHelp, server_default));
  append_block(out, "Options", options);
  return out;
}

std::string render_help_command_help(std::string_view bin) {
  std::string out{grammar::kHelpCommandHelp};
  out += "\n\nUsage: " + help_command_usage(bin) + "\n";
  append_block(out, "Arguments",
               {{std::string{grammar::kHelpCommandArguments},
                 std::string{grammar::kHelpCommandArgumentsHelp}}});
  return out;
}

}  // namespace vexa_cli
