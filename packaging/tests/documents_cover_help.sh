#!/usr/bin/env bash
# Every subcommand and option that the help screens show appears in the man page and in each
# completion script, and each command's own options in that command's part of each script.
#   documents_cover_help.sh VEXA_EMBEDDER DOCS_DIR
set -uo pipefail
bin=$1 docs=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The rows of one block ("Commands:", "Options:") of a help screen.
block() { sed -n "/^$1:\$/,/^\$/p" | sed '1d;/^$/d'; }
# "-k", "--top-k" of the option rows.
option_names() { grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,'; }

main_help=$("$bin" --help) || { echo "FAIL: $bin --help" >&2; exit 1; }
mapfile -t commands < <(block Commands <<<"$main_help" | awk '{print $1}')
mapfile -t options < <(block Options <<<"$main_help" | option_names)
[ "${#commands[@]}" -gt 1 ] && [ "${#options[@]}" -gt 1 ] || fail "no commands or options read from --help"

# The man page as plain words: no escapes before hyphens, no font changes, no break points.
man_text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIR]//g' -e 's/\\://g' "$docs/vexa_embedder.1")
bash_text=$(cat "$docs/vexa_embedder.bash")
zsh_text=$(cat "$docs/_vexa_embedder")
fish_text=$(cat "$docs/vexa_embedder.fish")

# has TEXT WORD: WORD stands alone in TEXT (not as part of a longer name).
has() { grep -qE -- "(^|[^A-Za-z0-9_-])$2([^A-Za-z0-9_-]|\$)" <<<"$1"; }
# Each script carries the rule of the command line, whose tables name every subcommand as
# command("search", ...) and every option of a level as option("search", "-k", ...), the
# program's own level being "".
in_rule() { grep -qF -- "$2" <<<"$1"; }

for command in "${commands[@]}"; do
  has "$man_text" "$command" || fail "man page lacks command $command"
  for shell in bash zsh fish; do
    text_of="${shell}_text"
    in_rule "${!text_of}" "command(\"$command\", " || fail "$shell completion lacks command $command"
  done
done
for option in "${options[@]}"; do
  has "$man_text" "$option" || fail "man page lacks option $option"
  for shell in bash zsh fish; do
    text_of="${shell}_text"
    in_rule "${!text_of}" "option(\"\", \"$option\", " || fail "$shell completion lacks option $option"
  done
done

for command in "${commands[@]}"; do
  [ "$command" = help ] && continue
  help=$("$bin" help "$command") || { fail "$bin help $command"; continue; }
  mapfile -t own < <(block Options <<<"$help" | option_names)
  # From the command's entry to the next command's (the entry holds nested .TP items).
  man_entry=$(awk -v c="$command" -v all="${commands[*]}" '
    BEGIN { n = split(all, names, " "); for (i = 1; i <= n; i++) known[names[i]] = 1 }
    /^\.SH/ { keep = 0 }
    $0 == ".TP" { getline; if ($1 in known) keep = ($1 == c) }
    keep' <<<"$man_text")
  for option in "${own[@]}"; do
    case $option in -s | --server | -n | --namespace | -h | --help) global=1 ;; *) global=0 ;; esac
    [ "$global" -eq 1 ] || has "$man_entry" "$option" || fail "man page: $command lacks $option"
    for shell in bash zsh fish; do
      text_of="${shell}_text"
      in_rule "${!text_of}" "option(\"$command\", \"$option\", " ||
        fail "$shell completion: $command lacks $option"
    done
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "the man page and the three completions cover ${#commands[@]} commands and ${#options[@]} options"
