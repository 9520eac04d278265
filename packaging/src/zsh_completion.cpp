// The zsh completion, for _arguments: subcommands with their descriptions, options, `help
// <subcommand>`, file names for the server socket, and the namespaces of the running service.

#include "documents.hpp"
#include "main/command_line/grammar.hpp"
#include "namespace_listing.hpp"
#include "shell_words.hpp"

#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

namespace g = vexa_cli::grammar;

// A description inside _arguments' brackets, where "[", "]" and ":" need a backslash.
std::string bracketed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// One _arguments entry per option, e.g. '(-k --top-k)'{-k+,--top-k=}'[Number of results]:TOP_K:'
std::string option_spec(const g::OptionSpec& option, std::string_view action) {
  const bool flag = option.kind == g::ValueKind::Flag;
  std::string help = std::string(option.help);
  if (!option.default_value.empty())
    help += " [default: " + std::string(option.default_value) + "]";
  std::string tail = "[" + bracketed(help) + "]";
  if (!flag) tail += ":" + std::string(option.value_name) + ":" + std::string(action);
  const std::string long_form = "--" + std::string(option.long_name) + (flag ? "" : "=");
  if (option.short_name == '\0') return single_quoted(long_form + tail);
  const std::string short_form = std::string("-") + option.short_name + (flag ? "" : "+");
  const std::string both =
      "-" + std::string(1, option.short_name) + " --" + std::string(option.long_name);
  return single_quoted("(" + both + ")") + "{" + short_form + "," + long_form + "}" +
         single_quoted(tail);
}

std::string global_specs() {
  std::string out;
  out += "    " + option_spec(g::kServer, "_files") + " \\\n";
  out += "    " + option_spec(g::kNamespace, "_vexa_embedder_namespaces") + " \\\n";
  out += "    " + single_quoted("(- *)") + "{-h,--help}" +
         single_quoted("[" + bracketed(g::kHelp.help) + "]");
  return out;
}

}  // namespace

std::string zsh_completion() {
  const std::string program(g::kProgramName);
  std::string out;
  out += "#compdef " + program + "\n";
  out += "# zsh completion for " + program +
         "\n# Generated from the program's command-line grammar; do not edit.\n\n";

  out += "# The namespaces of the running service; nothing, quickly, without one.\n";
  out += "_vexa_embedder_namespaces() {\n";
  out += "  local server=${opt_args[-s]:-${opt_args[--server]:-$_vexa_embedder_server}}\n";
  out += "  local -a cmd names\n";
  out += "  cmd=(${~_vexa_embedder_program})\n";
  out += "  [[ -n $server ]] && cmd+=(--server ${~server})\n";
  out += "  cmd+=(" + std::string(kNamespaceList.name) + ")\n";
  out += "  (( $+commands[timeout] )) && cmd=(timeout " + std::string(kShellTimeoutSeconds) +
         " $cmd)\n";
  out += "  names=(${(f)\"$(" + std::string(kRpcTimeoutVariable) + "=" +
         std::string(kRpcTimeoutSeconds) + " $cmd 2>/dev/null </dev/null | sed -n " +
         single_quoted(kNamespaceNamesSed) + ")\"})\n";
  out += "  compadd -a names\n";
  out += "}\n\n";

  out += "_vexa_embedder() {\n";
  out += "  local curcontext=$curcontext state line ret=1\n";
  out += "  local _vexa_embedder_program=$words[1] _vexa_embedder_server\n";
  out += "  typeset -A opt_args\n";
  out += "  _arguments -C -s -S \\\n";
  for (const auto& option : g::kProgramOnlyOptions)
    out += "    " + option_spec(option, "") + " \\\n";
  out += global_specs() + " \\\n";
  out += "    '1:command:->command' \\\n";
  out += "    '*::argument:->argument' && ret=0\n";
  out += "  _vexa_embedder_server=${opt_args[-s]:-${opt_args[--server]}}\n";
  out += "  case $state in\n";
  out += "    command)\n      local -a commands=(\n";
  for (const auto& command : g::kSubcommands) {
    out += "        " + single_quoted(std::string(command.name) + ":" + std::string(command.help)) +
           "\n";
  }
  out += "        " +
         single_quoted(std::string(g::kHelpCommandName) + ":" + std::string(g::kHelpCommandHelp)) +
         "\n      )\n";
  out += "      _describe -t commands 'command' commands && ret=0 ;;\n";
  out += "    argument)\n      curcontext=${curcontext%:*:*}:" + program + "-$words[1]:\n";
  out += "      case $words[1] in\n";
  for (const auto& command : g::kSubcommands) {
    out += "        " + std::string(command.name) + ")\n          _arguments -s -S \\\n";
    for (const auto& option : command.options)
      out += "            " + option_spec(option, "") + " \\\n";
    int position = 1;
    for (const auto& positional : command.positionals) {
      const std::string action = &command == &kNamespaceDelete ? "_vexa_embedder_namespaces" : " ";
      out += "            " +
             single_quoted(std::to_string(position++) + ":" + std::string(positional.value_name) +
                           ":" + action) +
             " \\\n";
    }
    out += global_specs() + " && ret=0 ;;\n";
  }
  std::string names;
  for (const auto& command : g::kSubcommands)
    names += (names.empty() ? "" : " ") + std::string(command.name);
  out += "        " + std::string(g::kHelpCommandName) + ")\n          _arguments " +
         single_quoted("1:command:(" + names + ")") + " && ret=0 ;;\n";
  out += "      esac ;;\n  esac\n  return ret\n}\n\n";
  out +=
      "if [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n  _vexa_embedder \"$@\"\nelse\n"
      "  compdef _vexa_embedder " +
      program + "\nfi\n";
  return out;
}

}  // namespace vexa_packaging
