#!/usr/bin/env bash
# The shell completions against a running stand-in service and without one.
#   completion_test.sh BIN_DIR DOCS_DIR
# bash always; zsh and fish when they are installed.
set -uo pipefail
bin_dir=$(cd "$1" && pwd) || exit 2
docs=$(cd "$2" && pwd) || exit 2
bin=$bin_dir/vexa_embedder
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vexa-completion.XXXXXX") || exit 1
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

sock=$tmp/rpc.sock
"$bin_dir/vexa_embedder_server" --socket "$sock" --data-dir "$tmp/data" >"$tmp/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
  [ -S "$sock" ] && break
  sleep 0.025
done
[ -S "$sock" ] || { cat "$tmp/server.log" >&2; echo "FAIL: the stand-in service did not start" >&2; exit 1; }
"$bin" -s "$sock" ns-create demo >/dev/null || fail "ns-create demo"
"$bin" -s "$sock" ns-create a.b-c_d >/dev/null || fail "ns-create a.b-c_d"
"$bin" -s "$sock" ns-create -- -dash >/dev/null || fail "ns-create -- -dash"
namespaces=$("$bin" -s "$sock" ns-list) || fail "ns-list"

# Waits until SOCKET exists; fails naming WHAT when it does not appear within five seconds.
wait_for_socket() {  # socket what
  for _ in $(seq 1 200); do
    [ -S "$1" ] && return 0
    sleep 0.025
  done
  fail "$2 did not start"
}

# A service that accepts connections and never answers.
silent=$tmp/silent.sock
perl -MIO::Socket::UNIX -e '
  my $s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 16) or die;
  my @held; while (my $c = $s->accept) { push @held, $c }' "$silent" &
pids+=($!)
wait_for_socket "$silent" "the silent service"

# A service whose namespaces have names that must be quoted on a command line (the stand-in
# refuses such names).
peer=$tmp/peer.sock
tab_name=$'tab\there' line_name=$'two\nlines'
perl "$here/namespace_peer.pl" "$peer" "my docs" alpha 'cost$5' "odd (x)" "$tab_name" "$line_name" \
  -dash &
pids+=($!)
wait_for_socket "$peer" "the namespace peer"

# ---- bash ----
# shellcheck source=/dev/null
source "$docs/vexa_embedder.bash"
[ "$(complete -p vexa_embedder)" = "complete -F _vexa_embedder vexa_embedder" ] ||
  fail "bash: $(complete -p vexa_embedder)"

# complete_words WORD...: the candidates for the last word, as bash would split the line
# (the program first, "=" a word of its own, typed with no space around it), one a line, sorted.
complete_words() {
  local word previous=
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE=
  for word in "$@"; do
    if [ -z "$COMP_LINE" ] || [ "$word" = = ] || [ "$previous" = = ]; then
      COMP_LINE+=$word
    else
      COMP_LINE+=" $word"
    fi
    previous=$word
  done
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _vexa_embedder vexa_embedder "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
lines() { printf '%s\n' "$@" | LC_ALL=C sort; }

all_commands=$(lines health stats embed search add delete count clear rerank corpus-download \
  corpus-stats corpus-load benchmark ns-list ns-create ns-delete help)
names=$(lines default demo a.b-c_d)
grep -q '^  default (' <<<"$namespaces" || names=$(lines demo a.b-c_d)
mkdir "$tmp/files"
touch "$tmp/files/one.sock" "$tmp/files/two.sock"

# A program that prints, when asked for JSON, names the stand-in refuses: spaces and
# parentheses, a duplicate "name" (the last counts), escapes and entries without a string name.
mkdir "$tmp/fake"
cat >"$tmp/fake/vexa_embedder" <<'FAKE'
#!/bin/sh
[ "$VEXA_OUTPUT" = json ] || { echo "Namespaces:"; echo "  text (1 docs, 2 bytes)"; exit; }
printf '%s\n' '{"namespaces":[{"name":"two words (x)","doc_count":3},{"name":"no","name":"(odd) (1 docs, 2 bytes)"},{"name":"caf\u00e9 \"q\" \\"},{"name":7},{"doc_count":1},"bare"]}'
FAKE
chmod +x "$tmp/fake/vexa_embedder"

# expected | words...
check() {
  local expected=$1 got
  shift
  got=$(complete_words "$@")
  [ "$got" = "$expected" ] || fail "bash: completing '$*' gave [${got//$'\n'/ }], not [${expected//$'\n'/ }]"
}
check "$all_commands" "$bin" ""
check "$(lines ns-list ns-create ns-delete)" "$bin" ns-
check "$(lines --start --stop)" "$bin" --st
check "$(lines -k --top-k -s --server -n --namespace -h --help)" "$bin" search q -
check "$(lines --force)" "$bin" clear --f
check "$(lines corpus-download corpus-stats corpus-load count)" "$bin" help co
check "" "$bin" help count ""
check "$(lines "$tmp/files/one.sock" "$tmp/files/two.sock")" "$bin" -s "$tmp/files/"
check "$(lines "$tmp/files/two.sock")" "$bin" --server = "$tmp/files/t"
check "$names" "$bin" -s "$sock" -n ""
check "$(lines demo)" "$bin" -s "$sock" --namespace dem
check "$(lines 'two\ words\ \(x\)' '\(odd\)\ \(1\ docs\,\ 2\ bytes\)' 'café\ \"q\"\ \\')" \
  "$tmp/fake/vexa_embedder" -n ""
check "$names" "$bin" --server = "$sock" search q -n ""
check "$names" "$bin" -s "$sock" ns-delete ""
# Glued to its option, a name that starts with "-" may stand too.
check "$(lines -dash $names)" "$bin" "-s$sock" count --namespace = ""
check "" "$bin" -s "$sock" ns-delete demo ""
check "" "$bin" -s "$sock" search -k ""
check "" "$bin" -s "$sock" -n demo add ""
# A name that starts with "-" only where the parser takes it: glued to its option, after "--".
check "" "$bin" -s "$sock" -n -
check "-dash" "$bin" -s "$sock" --namespace = -
check "-n-dash" "$bin" -s "$sock" -n-
check "-dash" "$bin" -s "$sock" ns-delete -- -
# --start and --stop only while neither is given.
check "$(lines --start --stop)" "$bin" --st
check "" "$bin" --start --st
check "$(lines -s --server -n --namespace -h --help)" "$bin" --stop -

# Without a service, and with one that never answers: nothing, and no hang. The completion
# itself limits the wait to a few seconds; only a hang reaches this bound.
for socket in "$tmp/absent.sock" "$silent"; do
  started=$(date +%s)
  check "" "$bin" -s "$socket" -n ""
  check "" "$bin" -s "$socket" ns-delete ""
  [ $(($(date +%s) - started)) -lt 30 ] || fail "bash: completing against $socket hung"
done

# ---- bash, typed in an interactive bash ----
# Here bash itself splits the line into words, with the quotes and backslashes as typed; the
# names must come back quoted so that readline puts them on the line as bash reads them.
if command -v zsh >/dev/null 2>&1; then
  # bash_check REPLIES LINE [LINE_AFTER_TAB]
  bash_check() {
    local got expected
    got=$(HOME=$tmp timeout 60 zsh -f "$here/bash_capture.zsh" "$docs/vexa_embedder.bash" "$2")
    expected=$(sed 's/^/reply: /' <<<"$1" | sed '/^reply: $/d')
    got_replies=$(grep '^reply: ' <<<"$got")
    [ "$got_replies" = "$expected" ] ||
      fail "bash: typing '$2' gave [${got_replies//$'\n'/ }], not [${expected//$'\n'/ }]"
    if [ $# -eq 3 ] && [ "$(sed -n 's/^line: //p' <<<"$got")" != "$3" ]; then
      fail "bash: typing '$2' and Tab left [$(sed -n 's/^line: //p' <<<"$got")], not [$3]"
    fi
  }
  p="$bin -s $peer"
  peer_replies=$(lines "\$'tab\\there'" "\$'two\\nlines'" alpha 'cost\$5' 'my\ docs' 'odd\ \(x\)')
  bash_check "$peer_replies" "$p -n "
  bash_check "\$'two\\nlines'" "$p -n tw" "$p -n \$'two\\nlines' "
  bash_check "" "$p -n -"
  bash_check -dash "$p --namespace=-" "$p --namespace=-dash "
  bash_check "" "$p --start --st"
  bash_check 'my\ docs' "$p -n my\\ " "$p -n my\\ docs "
  bash_check 'my docs' "$p -n 'my" "$p -n 'my docs' "
  bash_check 'my docs' "$p -n \"my d" "$p -n \"my docs\" "
  bash_check 'cost\$5' "$p -n cost\\\$" "$p -n cost\\\$5 "
  bash_check 'cost\$5' "$p -n \"cost" "$p -n \"cost\\\$5\" "
  bash_check 'odd\ \(x\)' "$p -n odd\\ \\(" "$p -n odd\\ \\(x\\) "
  bash_check 'tab\there' "$p -n \$'tab\\t" "$p -n \$'tab\\there' "
  bash_check "\$'tab\\there'" "$p -n ta" "$p -n \$'tab\\there' "
  bash_check 'cost\$5' "$p --namespace=co" "$p --namespace=cost\\\$5 "
  # Options after the subcommand, and the one word a subcommand takes.
  bash_check alpha "$bin ns-delete -s $peer al" "$bin ns-delete -s $peer alpha "
  bash_check "$peer_replies" "$bin ns-delete -n alpha -s $peer "
  bash_check "" "$p ns-delete alpha "
  bash_check "" "$p help search "
  bash_check search "$bin -n alpha se" "$bin -n alpha search "
  bash_check "$(lines -k --top-k -s --server -n --namespace -h --help)" "$bin search -n alpha -"
  bash_check --force "$bin clear -n alpha --f" "$bin clear -n alpha --force "
  # The server socket in the program's "unix://" form, which bash splits at the colon.
  bash_check alpha "$bin -s unix://$peer -n al" "$bin -s unix://$peer -n alpha "
  bash_check "//$tmp/files/two.sock" "$bin --server=unix://$tmp/files/t" \
    "$bin --server=unix://$tmp/files/two.sock "
  bash_check "" "$bin -s $tmp/absent.sock -n "
fi

# ---- zsh ----
if command -v zsh >/dev/null 2>&1; then
  zsh -n "$docs/_vexa_embedder" || fail "zsh: syntax"
  zsh_check() {
    local got
    got=$(HOME=$tmp timeout 60 zsh -f "$here/zsh_capture.zsh" "$docs" "$2")
    [ "$got" = "$1" ] || fail "zsh: completing '$2' gave [${got//$'\n'/ }], not [${1//$'\n'/ }]"
  }
  zsh_names=$(lines default demo a.b-c_d)
  grep -q '^  default (' <<<"$namespaces" || zsh_names=$(lines demo a.b-c_d)
  zsh_check "$all_commands" "$bin "
  zsh_check "$(lines ns-create ns-delete ns-list)" "$bin ns-"
  zsh_check "$(lines --help --namespace --server --top-k -h -k -n -s)" "$bin search q -"
  zsh_check "$(lines corpus-download corpus-load corpus-stats count)" "$bin help co"
  zsh_check "$zsh_names" "$bin -s $sock -n "
  zsh_check "$zsh_names" "$bin --server=$sock ns-delete "
  zsh_check "$(lines 'two words (x)' '(odd) (1 docs, 2 bytes)' 'café "q" \')" "$tmp/fake/vexa_embedder -n "
  started=$(date +%s)
  # Quoted and escaped prefixes, options after the subcommand, one word only.
  peer_names=$(lines "my docs" alpha 'cost$5' "odd (x)" "$tab_name" "two<NL>lines")
  zsh_check "$peer_names" "$bin -s $peer -n "
  zsh_check "two<NL>lines" "$bin -s $peer -n tw"
  zsh_check "" "$bin -s $peer -n -"
  zsh_check -dash "$bin -s $peer --namespace=-"
  zsh_check "$(lines -dash "$tab_name" "two<NL>lines" "my docs" alpha 'cost$5' "odd (x)")" \
    "$bin -s $peer ns-delete -- "
  zsh_check "" "$bin --start --st"
  zsh_check "$(lines --help --namespace --server -h -n -s)" "$bin --stop -"
  zsh_check "my docs" "$bin -s $peer -n my\\ "
  zsh_check "my docs" "$bin -s $peer -n 'my"
  zsh_check "my docs" "$bin -s $peer -n \"my d"
  zsh_check 'cost$5' "$bin -s $peer -n cost\\\$"
  zsh_check "odd (x)" "$bin -s $peer -n odd\\ \\("
  zsh_check "$tab_name" "$bin -s $peer -n ta"
  zsh_check 'cost$5' "$bin -s $peer --namespace=co"
  zsh_check "$peer_names" "$bin ns-delete -n alpha -s $peer "
  zsh_check alpha "$bin ns-delete -s $peer al"
  zsh_check --force "$bin clear -n alpha --f"
  zsh_check "$(lines --help --namespace --server --top-k -h -k -n -s)" "$bin search -n alpha -"
  zsh_check search "$bin -n alpha se"
  zsh_check "" "$bin -s $peer ns-delete alpha "
  zsh_check "" "$bin help search "
  zsh_check alpha "$bin -s unix://$peer -n al"
  zsh_check "" "$bin -s $silent -n "
  [ $(($(date +%s) - started)) -lt 30 ] || fail "zsh: completing against a silent service hung"
fi

# ---- fish ----
if command -v fish >/dev/null 2>&1; then
  # fish_complete LINE: the candidates fish offers at the end of LINE, without descriptions.
  fish_complete() {
    HOME=$tmp PATH="$bin_dir:$PATH" fish --no-config -c \
      'source $argv[1]; complete -C $argv[2]' "$docs/vexa_embedder.fish" "$1" 2>&1 |
      cut -f1 | LC_ALL=C sort
  }
  fish_check() {
    local got
    got=$(fish_complete "$2")
    [ "$got" = "$1" ] || fail "fish: completing '$2' gave [${got//$'\n'/ }], not [${1//$'\n'/ }]"
  }
  fish_names=$(lines default demo a.b-c_d)
  grep -q '^  default (' <<<"$namespaces" || fish_names=$(lines demo a.b-c_d)
  fish_check "$all_commands" "vexa_embedder "
  fish_check "$(lines ns-create ns-delete ns-list)" "vexa_embedder ns-"
  fish_check "$fish_names" "vexa_embedder -s $sock -n "
  fish_check "$fish_names" "vexa_embedder --server=$sock ns-delete "
  fish_check "$(lines --top-k)" "vexa_embedder search q --to"
  started=$(date +%s)
  # Quoted and escaped prefixes, options after the subcommand, one word only. fish takes each
  # line as a candidate and what follows a tab as its description, so the names with a tab and
  # with a line feed are not offered; nor is "-dash" in a word of its own.
  fish_peer_names=$(lines "my docs" alpha 'cost$5' "odd (x)")
  fish_check "$fish_peer_names" "vexa_embedder -s $peer -n "
  fish_check "my docs" "vexa_embedder -s $peer -n my\\ "
  fish_check "my docs" "vexa_embedder -s $peer -n 'my"
  fish_check "my docs" "vexa_embedder -s $peer -n \"my d"
  fish_check 'cost$5' "vexa_embedder -s $peer -n cost\\\$"
  fish_check "odd (x)" "vexa_embedder -s $peer -n odd\\ \\("
  fish_check "" "vexa_embedder -s $peer -n ta"
  fish_check "" "vexa_embedder -s $peer -n tw"
  fish_check "" "vexa_embedder -s $peer -n -"
  fish_check "--namespace=-dash" "vexa_embedder -s $peer --namespace=-"
  fish_check "-dash" "vexa_embedder -s $peer ns-delete -- -"
  fish_check "$(lines --help --namespace --server)" "vexa_embedder --start --"
  fish_check "$(lines --help --namespace --server -h -n -s)" "vexa_embedder --stop -"
  fish_check "$(lines 'two words (x)' '(odd) (1 docs, 2 bytes)' 'café "q" \')" \
    "$tmp/fake/vexa_embedder -n "
  fish_check '--namespace=cost$5' "vexa_embedder -s $peer --namespace=co"
  fish_check "$fish_peer_names" "vexa_embedder ns-delete -n alpha -s $peer "
  fish_check alpha "vexa_embedder ns-delete -s $peer al"
  fish_check search "vexa_embedder -n alpha se"
  fish_check "$(lines health help)" "vexa_embedder -s $peer he"
  fish_check --force "vexa_embedder clear -n alpha --f"
  fish_check "$(lines --help --namespace --server --top-k -h -k -n -s)" "vexa_embedder search -n alpha -"
  fish_check "" "vexa_embedder -s $peer ns-delete alpha "
  fish_check "" "vexa_embedder help search "
  fish_check alpha "vexa_embedder -s unix://$peer -n al"
  fish_check "unix://$tmp/files/two.sock" "vexa_embedder -s unix://$tmp/files/t"
  fish_check "" "vexa_embedder -s $silent -n "
  [ $(($(date +%s) - started)) -lt 30 ] || fail "fish: completing against a silent service hung"
fi

[ "$failures" -eq 0 ] || exit 1
echo "completions checked"
