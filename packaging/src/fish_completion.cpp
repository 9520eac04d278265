// The fish completion: subcommands, options, `help <subcommand>`, file names for the server
// socket, and the namespaces of the running service.

#include "documents.hpp"
#include "main/command_line/grammar.hpp"
#include "namespace_listing.hpp"
#include "shell_words.hpp"

#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

namespace g = vexa_cli::grammar;

// "complete -c vexa_embedder -s k -l top-k -x -d '...'" without the condition.
std::string option_line(const g::OptionSpec& option, std::string_view condition,
                        std::string_view values) {
  std::string out = "complete -c " + std::string(g::kProgramName);
  if (!condition.empty()) out += " -n " + single_quoted(condition);
  if (option.short_name != '\0') out += std::string(" -s ") + option.short_name;
  out += " -l " + std::string(option.long_name);
  if (option.kind != g::ValueKind::Flag) out += values.empty() ? " -x" : " " + std::string(values);
  std::string help(option.help);
  if (!option.default_value.empty())
    help += " [default: " + std::string(option.default_value) + "]";
  return out + " -d " + single_quoted(help) + "\n";
}

}  // namespace

std::string fish_completion() {
  const std::string program(g::kProgramName);
  std::string names;
  for (const auto& command : g::kSubcommands) {
    names += (names.empty() ? "" : " ") + std::string(command.name);
  }
  std::string out;
  out += "# fish completion for " + program +
         "\n# Generated from the program's command-line grammar; do not edit.\n\n";

  out += "# The namespaces of the running service; nothing, quickly, without one.\n";
  out += "function __vexa_embedder_namespaces\n";
  out += "    set -l tokens (commandline -opc)\n";
  out += "    set -l server\n";
  out += "    set -l i 2\n";
  out += "    while test $i -le (count $tokens)\n";
  out += "        switch $tokens[$i]\n";
  out += "            case -s --server\n";
  out += "                set i (math $i + 1)\n";
  out += "                set server $tokens[$i]\n";
  out += "            case '--server=*'\n";
  out += "                set server (string replace -- --server= '' $tokens[$i])\n";
  out += "            case '-s?*'\n";
  out += "                set server (string sub -s 3 -- $tokens[$i])\n";
  out += "        end\n";
  out += "        set i (math $i + 1)\n";
  out += "    end\n";
  out += "    set -l cmd $tokens[1]\n";
  out += "    test -n \"$server\"; and set -a cmd --server $server\n";
  out += "    set -a cmd " + std::string(kNamespaceList.name) + "\n";
  out += "    command -q timeout; and set cmd timeout " + std::string(kShellTimeoutSeconds) +
         " $cmd\n";
  out += "    env " + std::string(kRpcTimeoutVariable) + "=" + std::string(kRpcTimeoutSeconds) +
         " $cmd 2>/dev/null </dev/null | sed -n " + single_quoted(kNamespaceNamesSed) + "\n";
  out += "end\n\n";

  out += "complete -c " + program + " -f\n";
  for (const auto& command : g::kSubcommands) {
    out += "complete -c " + program + " -n __fish_use_subcommand -a " + std::string(command.name) +
           " -d " + single_quoted(command.help) + "\n";
  }
  out += "complete -c " + program + " -n __fish_use_subcommand -a " +
         std::string(g::kHelpCommandName) + " -d " + single_quoted(g::kHelpCommandHelp) + "\n";
  out += "complete -c " + program + " -n " +
         single_quoted("__fish_seen_subcommand_from " + std::string(g::kHelpCommandName)) + " -a " +
         single_quoted(names) + "\n";
  out += "complete -c " + program + " -n " +
         single_quoted("__fish_seen_subcommand_from " + std::string(kNamespaceDelete.name)) +
         " -a '(__vexa_embedder_namespaces)'\n";
  for (const auto& option : g::kProgramOnlyOptions) {
    out += option_line(option, "__fish_use_subcommand", "");
  }
  out += option_line(g::kServer, "", "-r -F");
  out += option_line(g::kNamespace, "", "-x -a '(__vexa_embedder_namespaces)'");
  out += option_line(g::kHelp, "", "");
  for (const auto& command : g::kSubcommands) {
    for (const auto& option : command.options) {
      out += option_line(option, "__fish_seen_subcommand_from " + std::string(command.name), "");
    }
  }
  return out;
}

}  // namespace vexa_packaging
