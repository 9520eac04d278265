// The zsh completion: the words before the cursor, with zsh's quoting taken away, go to the line
// rule (line_rule.hpp), which says what may stand at the cursor; zsh matches and quotes the
// candidates itself.

#include <vexa_embedder/main/command_line/grammar.hpp>
#include "documents.hpp"
#include "script_template.hpp"

#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

namespace g = vexa_cli::grammar;

constexpr std::string_view kScript = R"ZSH(
# The namespaces of the running service; nothing, quickly, without one.
# $1: the program as typed, $2: the server socket given on the line or empty.
_vexa_embedder_namespaces() {
  local program=$1 server=$2
  [[ $program == '~/'* ]] && program=$HOME/${program#'~/'}
  [[ $server == '~/'* ]] && server=$HOME/${server#'~/'}
  local -a cmd names
  cmd=($program)
  [[ -n $server ]] && cmd+=(--server $server)
  cmd+=(@NS_LIST@)
  (( $+commands[timeout] )) && cmd=(timeout @SHELL_TIMEOUT@ $cmd)
  # One a line, a backslash written as two and a line feed as a backslash and "n": (g::) undoes
  # both.
  names=(${(f)"$(@ENVIRONMENT@ $cmd 2>/dev/null </dev/null | LC_ALL=C awk -- @NAMES@)"})
  names=("${(@g::)names}")
  # $3: "undashed": no name that starts with "-", which would be read as options.
  [[ $3 == undashed ]] && names=(${names:#-*})
  compadd -a names
}

_vexa_embedder() {
  local rule=@RULE@
  local -a before answer described
  before=("${(@Q)words[2,CURRENT-1]}")
  answer=("${(@f)$(awk -- $rule "${before[@]}" "${(Q)PREFIX}")}")
  local head=$answer[2] server=$answer[3]
  case $answer[1] in
    commands | options)
      described=("${(@)answer[4,-1]/$'\t'/:}")
      _describe -t $answer[1] ${answer[1]%s} described ;;
    files)
      [[ -n $head ]] && compset -P "${(b)head}"
      _files ;;
    namespaces | undashed-namespaces)
      [[ -n $head ]] && compset -P "${(b)head}"
      _vexa_embedder_namespaces "${(Q)words[1]}" "$server" "${answer[1]%%-*}" ;;
    *) return 1 ;;
  esac
}

if [[ $zsh_eval_context[-1] == loadautofunc ]]; then
  _vexa_embedder "$@"
else
  compdef _vexa_embedder @PROGRAM@
fi
)ZSH";

}  // namespace

std::string zsh_completion() {
  // compinit looks for the #compdef tag on a file's first line, so it goes in as `first_lines`,
  // ahead of the generated comment.
  return completion_script("#compdef " + std::string(g::kProgramName) + "\n", "zsh", kScript);
}

}  // namespace vexa_packaging
