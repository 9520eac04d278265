// The bash completion: the words before the cursor are dequoted the way bash reads them and
// handed to the line rule (line_rule.hpp), which says what may stand at the cursor; the
// namespaces of the running service come back quoted the way the word at the cursor is.

#include "documents.hpp"
#include "script_template.hpp"

#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

// The completion function joins the pieces in COMP_WORDS into words, passes them to the awk rule
// and reads the answer as an array: [0] the kind, [1] the head, [2] the server, [3] onwards the
// candidates. Take --server=/tmp/a, split by bash at "=": the pieces become one word again,
// `glued` is 9, and a file /tmp/abc is offered from offset 9 on, since readline replaces just the
// last piece. The helpers return through the _vexa_embedder_ globals, which the next call
// overwrites, so a result must be copied or expanded before that call. With "none" or an empty
// answer COMPREPLY stays empty.
constexpr std::string_view kScript = R"BASH(
# The namespaces of the running service, one a line with a backslash written as two and a line
# feed as a backslash and "n"; nothing, quickly, without one.
# $1: the program as typed, $2: the server socket given on the line or empty.
_vexa_embedder_namespaces() {
  local program=$1 server=$2
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  [[ $server == "~/"* ]] && server=$HOME/${server#"~/"}
  local -a cmd=("$program")
  [[ -n $server ]] && cmd+=(--server "$server")
  cmd+=(@NS_LIST@)
  if command -v timeout >/dev/null 2>&1; then cmd=(timeout @SHELL_TIMEOUT@ "${cmd[@]}"); fi
  @ENVIRONMENT@ "${cmd[@]}" 2>/dev/null </dev/null | LC_ALL=C awk -- @NAMES@
}

# $1 as bash reads it, without expanding anything: backslashes, '...', "..." and $'...' are
# taken away. Sets _vexa_embedder_text; when $1 ends inside an open quote, also
# _vexa_embedder_quote to that quote (', " or $') and _vexa_embedder_before to the length of
# the text before it, for readline completes the text after an open quote.
_vexa_embedder_dequote() {
  local word=$1 out= quote= before=0 c i=0
  while ((i < ${#word})); do
    c=${word:i:1}
    case $quote in
      "'")
        if [[ $c == "'" ]]; then quote=; else out+=$c; fi ;;
      '"')
        if [[ $c == '"' ]]; then
          quote=
        elif [[ $c == '\' && ${word:i+1:1} == [\"\\\$\`] ]]; then
          i=$((i + 1)) out+=${word:i:1}
        else
          out+=$c
        fi ;;
      "\$'")
        if [[ $c == "'" ]]; then
          quote=
        elif [[ $c == '\' ]]; then
          i=$((i + 1)) c=${word:i:1}
          case $c in
            t) out+=$'\t' ;;
            n) out+=$'\n' ;;
            r) out+=$'\r' ;;
            *) out+=$c ;;
          esac
        else
          out+=$c
        fi ;;
      *)
        case $c in
          '\') i=$((i + 1)) out+=${word:i:1} ;;
          "'" | '"') quote=$c before=${#out} ;;
          '$')
            if [[ ${word:i+1:1} == "'" ]]; then
              quote="\$'" before=${#out} i=$((i + 1))
            elif [[ ${word:i+1:1} == '"' ]]; then
              quote='"' before=${#out} i=$((i + 1))
            else
              out+=$c
            fi ;;
          *) out+=$c ;;
        esac ;;
    esac
    i=$((i + 1))
  done
  _vexa_embedder_text=$out _vexa_embedder_quote=$quote _vexa_embedder_before=$before
}

# $2 written so that bash reads it back inside the open quote $1 (none: as a word of its own).
# Sets _vexa_embedder_text.
_vexa_embedder_requote() {
  local text=$2
  case $1 in
    "'") text=${text//\'/\'\\\'\'} ;;
    '"') text=${text//\\/\\\\} text=${text//\"/\\\"} text=${text//\$/\\\$} text=${text//\`/\\\`} ;;
    "\$'") text=${text//\\/\\\\} text=${text//\'/\\\'} text=${text//$'\t'/\\t} text=${text//$'\n'/\\n} ;;
    *) printf -v text '%q' "$text" ;;
  esac
  _vexa_embedder_text=$text
}

_vexa_embedder() {
  COMPREPLY=()
  # The words up to the cursor as the program will get them. bash splits "--server=x" into
  # "--server", "=" and "x", and "unix:///s" into "unix", ":" and "///s"; such pieces, with no
  # space between them on the line, are one word again here, and `glued` is the length of the
  # part of the last word before the piece that readline replaces.
  local -a words=()
  local line=${COMP_LINE:0:COMP_POINT} at=0 space rest i raw prev= glued=0 quote= before=0
  for ((i = 0; i <= COMP_CWORD; i++)); do
    raw=${COMP_WORDS[i]}
    rest=${line:at}
    space=${rest%%[![:space:]]*}
    at=$((at + ${#space} + ${#raw}))
    ((i > 0)) || continue
    quote= before=0
    if [[ -z $space && ${#words[@]} -gt 0 ]] && [[ $raw == [=:] || $prev == *[=:] ]]; then
      if [[ $raw == [=:] ]]; then
        words[-1]+=$raw
        glued=${#words[-1]}
      else
        _vexa_embedder_dequote "$raw"
        glued=${#words[-1]} words[-1]+=$_vexa_embedder_text
        quote=$_vexa_embedder_quote before=$_vexa_embedder_before
      fi
    else
      _vexa_embedder_dequote "$raw"
      glued=0 words+=("$_vexa_embedder_text")
      quote=$_vexa_embedder_quote before=$_vexa_embedder_before
    fi
    prev=$raw
  done
  ((${#words[@]} > 0)) || words=("")
  local cur=${words[-1]}
  unset 'words[-1]'
  # The candidates replace the text after `glued`, or after the open quote.
  local from=$glued
  [[ -n $quote ]] && from=$((glued + before))

  local rule=@RULE@
  local -a answer
  mapfile -t answer < <(awk -- "$rule" "${words[@]}" "$cur")
  local head=${answer[1]-} server=${answer[2]-} value=${cur:${#answer[1]}} entry name
  case ${answer[0]-} in
    commands | options)
      for entry in "${answer[@]:3}"; do
        [[ ${entry%%$'\t'*} == "$cur"* ]] && COMPREPLY+=("${entry%%$'\t'*}")
      done ;;
    files)
      compopt -o filenames 2>/dev/null
      while IFS= read -r name; do
        name=$head$name
        COMPREPLY+=("${name:from}")
      done < <(compgen -f -- "$value") ;;
    namespaces | undashed-namespaces)
      _vexa_embedder_dequote "${COMP_WORDS[0]}"
      while IFS= read -r name; do
        printf -v name '%b' "$name"
        [[ $name == "$value"* ]] || continue
        [[ ${answer[0]} == undashed-* && $name == -* ]] && continue
        name=$head$name
        _vexa_embedder_requote "$quote" "${name:from}"
        COMPREPLY+=("$_vexa_embedder_text")
      done < <(_vexa_embedder_namespaces "$_vexa_embedder_text" "$server") ;;
  esac
  return 0
}

complete -F _vexa_embedder @PROGRAM@
)BASH";

}  // namespace

// kScript is a template that bash cannot run as it stands: @RULE@, @NAMES@, @NS_LIST@,
// @ENVIRONMENT@, @SHELL_TIMEOUT@ and @PROGRAM@ mark the places to fill. @RULE@ follows "local
// rule=" and @NAMES@ is the program argument of awk, so each has to arrive as a single quoted
// word; split at its spaces, the rule would turn into further names for `local`. @NS_LIST@ stands
// inside an array assignment, where each word becomes an argument of its own.
std::string bash_completion() {
  return completion_script("", "bash", kScript);
}

}  // namespace vexa_packaging
