// The fish completion: the tokens before the cursor, which fish hands over unescaped, go to the
// line rule (line_rule.hpp), which says what may stand at the cursor; fish matches and escapes
// the candidates itself.

#include "documents.hpp"
#include "script_template.hpp"

#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

// The rule gets the words after the program and the current token, and its answer is read from
// index 1, as fish lists count from there: the kind, the head, the server, then the candidates. A
// file or namespace is printed with the head in front because fish replaces the whole token. For
// --server=/tmp/a the head has 9 characters, so the value starts at character 10 and a file
// /tmp/abc is printed as --server=/tmp/abc.
constexpr std::string_view kScript = R"FISH(
# The namespaces of the running service; nothing, quickly, without one.
# $argv[1]: the program as typed, $argv[2]: the server socket given on the line or empty.
function __vexa_embedder_namespaces
    set -l cmd (string replace -r '^~/' "$HOME/" -- $argv[1])
    test -n "$argv[2]"; and set -a cmd --server (string replace -r '^~/' "$HOME/" -- $argv[2])
    set -a cmd @NS_LIST@
    command -q timeout; and set cmd timeout @SHELL_TIMEOUT@ $cmd
    # fish takes each line as a candidate and what follows a tab as its description: the names
    # come as they are, without those that hold a line feed, a tab or another control character.
    env @ENVIRONMENT@ $cmd 2>/dev/null </dev/null | env LC_ALL=C awk -v plain=1 -- @NAMES@
end

# The candidates at the cursor.
function __vexa_embedder_complete
    set -l rule @RULE@
    set -l words (commandline -opc)
    set -l program $words[1]
    set -e words[1]
    set -l cur (commandline -ct)
    set -l plain (string unescape -- "$cur" 2>/dev/null); and set cur $plain
    set -l answer (awk -- $rule $words "$cur")
    set -l head $answer[2]
    set -l server $answer[3]
    switch "$answer[1]"
        case commands options
            set -q answer[4]; and printf '%s\n' $answer[4..-1]
        case files
            set -l value (string sub -s (math (string length -- "$head") + 1) -- "$cur")
            for path in (__fish_complete_path "$value")
                printf '%s\n' "$head$path"
            end
        case namespaces undashed-namespaces
            for name in (__vexa_embedder_namespaces "$program" "$server")
                # A name that starts with "-" would be read as options in a word of its own.
                test "$answer[1]" = undashed-namespaces; and string match -q -- "-*" "$name"
                and continue
                printf '%s\n' "$head$name"
            end
    end
end

complete -c @PROGRAM@ -f -a '(__vexa_embedder_complete)'
)FISH";

}  // namespace

// The script registers itself with "complete -f", which turns off fish's own file candidates, so
// paths appear only when the rule answers "files".
std::string fish_completion() {
  // Commands and options pass through as whole "word, tab, description" lines, which fish splits
  // itself; the bash script has to cut them at the tab.
  return completion_script("", "fish", kScript);
}

}  // namespace vexa_packaging
