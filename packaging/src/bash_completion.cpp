// The bash completion: subcommands, options, `help <subcommand>`, file names for the server
// socket, and the namespaces of the running service for --namespace and `ns-delete NAME`.

#include "documents.hpp"
#include "main/command_line/grammar.hpp"
#include "namespace_listing.hpp"
#include "shell_words.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace vexa_packaging {
namespace {

namespace g = vexa_cli::grammar;

std::vector<std::string> global_spellings() {
  std::vector<std::string> out;
  for (const auto& option : g::kGlobalOptions) {
    for (auto& s : spellings(option)) out.push_back(s);
  }
  for (auto& s : spellings(g::kHelp)) out.push_back(s);
  return out;
}

// Every spelling of an option that takes a value, each once.
std::vector<std::string> value_spellings() {
  std::vector<std::string> out;
  const auto add = [&](const g::OptionSpec& option) {
    if (option.kind == g::ValueKind::Flag) return;
    for (auto& s : spellings(option)) {
      if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
  };
  for (const auto& option : g::kGlobalOptions) add(option);
  for (const auto& option : g::kProgramOnlyOptions) add(option);
  for (const auto& command : g::kSubcommands) {
    for (const auto& option : command.options) add(option);
  }
  return out;
}

}  // namespace

std::string bash_completion() {
  std::vector<std::string> commands;
  for (const auto& command : g::kSubcommands) commands.emplace_back(command.name);
  std::vector<std::string> program_options;
  for (const auto& option : g::kProgramOnlyOptions) {
    for (auto& s : spellings(option)) program_options.push_back(s);
  }
  const std::string server = joined(spellings(g::kServer), "|");
  const std::string name_space = joined(spellings(g::kNamespace), "|");

  std::string out;
  out += "# bash completion for " + std::string(g::kProgramName) +
         "\n# Generated from the program's command-line grammar; do not edit.\n\n";

  out += "# The namespaces of the running service, one a line; nothing, quickly, without one.\n";
  out += "# $1: the program as typed, $2: the server socket typed on the line or empty.\n";
  out += "_vexa_embedder_namespaces() {\n";
  out += "  local program=$1 server=$2\n";
  out += "  [[ $program == \"~/\"* ]] && program=$HOME/${program#\"~/\"}\n";
  out += "  [[ $server == \"~/\"* ]] && server=$HOME/${server#\"~/\"}\n";
  out += "  local -a cmd=(\"$program\")\n";
  out += "  [[ -n $server ]] && cmd+=(--server \"$server\")\n";
  out += "  cmd+=(" + std::string(kNamespaceList.name) + ")\n";
  out += "  if command -v timeout >/dev/null 2>&1; then cmd=(timeout " +
         std::string(kShellTimeoutSeconds) + " \"${cmd[@]}\"); fi\n";
  out += "  " + std::string(kRpcTimeoutVariable) + "=" + std::string(kRpcTimeoutSeconds) +
         " \"${cmd[@]}\" 2>/dev/null </dev/null | sed -n " + single_quoted(kNamespaceNamesSed) +
         "\n";
  out += "}\n\n";

  out += "# COMPREPLY: the namespaces that start with $3, quoted for the command line.\n";
  out += "_vexa_embedder_reply_namespaces() {\n";
  out += "  local name\n";
  out += "  while IFS= read -r name; do\n";
  out += "    [[ -n $name && $name == \"$3\"* ]] && COMPREPLY+=(\"$(printf '%q' \"$name\")\")\n";
  out += "  done < <(_vexa_embedder_namespaces \"$1\" \"$2\")\n";
  out += "}\n\n";

  out += "_vexa_embedder() {\n";
  out += "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n";
  out += "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n";
  out += "  # \"--server=x\" reaches us as the words \"--server\", \"=\" and \"x\".\n";
  out += "  if [[ $cur == = ]]; then\n    prev=${COMP_WORDS[COMP_CWORD - 1]} cur=\n";
  out += "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n";
  out += "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n  fi\n";
  out += "  COMPREPLY=()\n\n";

  out += "  # What the words before the cursor say: the subcommand, its positional count and the\n";
  out += "  # server socket given.\n";
  out += "  local command= positionals=0 server= word i\n";
  out += "  for ((i = 1; i < COMP_CWORD; i++)); do\n";
  out += "    word=${COMP_WORDS[i]}\n";
  out +=
      "    [[ ${COMP_WORDS[i + 1]:-} == = ]] && ((i + 2 < COMP_CWORD)) && [[ $word == --* ]] &&\n";
  out +=
      "      { [[ $word == --server ]] && server=${COMP_WORDS[i + 2]}; i=$((i + 2)); continue; }\n";
  out += "    case $word in\n";
  out += "      " + server + ")\n        server=${COMP_WORDS[i + 1]:-}\n        i=$((i + 1)) ;;\n";
  out += "      -s?*) server=${word#-s} ;;\n";
  out += "      " + joined(value_spellings(), "|") + ") i=$((i + 1)) ;;\n";
  out += "      -*) ;;\n";
  out +=
      "      *) if [[ -z $command ]]; then command=$word; else positionals=$((positionals + 1)); "
      "fi ;;\n";
  out += "    esac\n  done\n\n";

  out += "  case $prev in\n";
  out += "    " + server + ")\n      compopt -o filenames 2>/dev/null\n";
  out += "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n      return 0 ;;\n";
  out += "    " + name_space + ")\n";
  out +=
      "      _vexa_embedder_reply_namespaces \"${COMP_WORDS[0]}\" \"$server\" \"$cur\"\n      "
      "return 0 ;;\n";
  out += "    " + joined(value_spellings(), "|") + ") return 0 ;;\n";
  out += "  esac\n\n";

  out += "  local options\n";
  out += "  case $command in\n";
  out += "    \"\") options=\"" + joined(program_options, " ") + " " +
         joined(global_spellings(), " ") + "\" ;;\n";
  for (const auto& command : g::kSubcommands) {
    std::vector<std::string> own;
    for (const auto& option : command.options) {
      for (auto& s : spellings(option)) own.push_back(s);
    }
    for (auto& s : global_spellings()) own.push_back(s);
    out += "    " + std::string(command.name) + ") options=\"" + joined(own, " ") + "\" ;;\n";
  }
  out += "    *) options=\"\" ;;\n  esac\n";
  out += "  if [[ $cur == -* ]]; then\n";
  out +=
      "    mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n    return 0\n  fi\n\n";

  out += "  case $command in\n";
  out += "    \"\") mapfile -t COMPREPLY < <(compgen -W \"" + joined(commands, " ") + " " +
         std::string(g::kHelpCommandName) + "\" -- \"$cur\") ;;\n";
  out += "    " + std::string(g::kHelpCommandName) + ")\n";
  out += "      ((positionals == 0)) &&\n";
  out += "        mapfile -t COMPREPLY < <(compgen -W \"" + joined(commands, " ") +
         "\" -- \"$cur\") ;;\n";
  out += "    " + std::string(kNamespaceDelete.name) + ")\n";
  out += "      ((positionals == 0)) &&\n";
  out += "        _vexa_embedder_reply_namespaces \"${COMP_WORDS[0]}\" \"$server\" \"$cur\" ;;\n";
  out += "  esac\n  return 0\n}\n\n";
  out += "complete -F _vexa_embedder " + std::string(g::kProgramName) + "\n";
  return out;
}

}  // namespace vexa_packaging
