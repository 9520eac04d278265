#!/usr/bin/env bash
# The man page renders without warnings, and what it says of the program's messages, exit
# statuses and precedence is what the program does.
#   man_page_matches_program.sh VEXA_EMBEDDER DOCS_DIR
set -uo pipefail
bin=$1 page=$2/vexa_embedder.1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vexa-man.XXXXXX") || exit 1
silent_pid=
cleanup() {
  [ -n "$silent_pid" ] && kill "$silent_pid" 2>/dev/null && wait "$silent_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man -l warns: $warnings"
groff -ww -man -Tutf8 -z "$page" 2>"$tmp/groff.log" || fail "groff fails on the page"
[ ! -s "$tmp/groff.log" ] || fail "groff warns: $(cat "$tmp/groff.log")"

# The page's words without font changes, hyphen escapes and break points.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIR]//g' -e 's/\\://g' -e 's/\\e/\\/g' "$page")
# says QUOTED: the page holds QUOTED, a message with its placeholders, in double quotes.
says() { grep -qF -- "\"$1\"" <<<"$text" || fail "the page does not say \"$1\""; }

# run EXPECTED_STATUS ARGS...: the program's standard error, checked for the status.
run() {
  local expected=$1 status
  shift
  "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
  [ "$status" -eq "$expected" ] || fail "'$*' exited with $status, not $expected"
  cat "$tmp/err"
}

# whatis shows the NAME line: one dash, between the name and what it does.
whatis_line=$(lexgrog "$page" 2>&1)
[ "$(grep -o ' - ' <<<"$whatis_line" | wc -l)" -eq 1 ] || fail "whatis shows [$whatis_line]"

# Without a command.
says "$(run 1 "$bin")"

# `help` takes what its own usage line shows.
usage=$(run 0 "$bin" help help >/dev/null; sed -n 's/^Usage: //p' "$tmp/out")
[ -n "$usage" ] && grep -qF -- "$usage" <<<"$text" || fail "the page does not show [$usage]"

# A usage error: "error: ...", status 2, also for a second word after `help`.
err=$(run 2 "$bin" help search add)
[[ $err == "error: "* ]] || fail "help search add printed [$err]"
says "error: message"
grep -qF "a second word is a usage error" <<<"$text" || fail "the page does not say what help takes"

# --start wins over --stop and over a command; its failure has its own line.
err=$(VEXA_PROC_SOCKET=$tmp/absent.sock run 1 "$bin" --start --stop health)
[[ $err == "Failed to start vexa_embedder: "* ]] || fail "--start --stop health printed [$err]"
says "Failed to start vexa_embedder: message"
err=$(VEXA_PROC_SOCKET=$tmp/absent.sock run 1 "$bin" --stop health)
[[ $err == "Failed to stop vexa_embedder: "* ]] || fail "--stop health printed [$err]"
says "Failed to stop vexa_embedder: message"

# The "unix://" form of --server names the same path.
err=$(run 1 "$bin" -s "unix://$tmp/absent.sock" health)
[[ $err == *"to $tmp/absent.sock: "* ]] || fail "-s unix://... printed [$err]"
grep -qF "prefix unix://, which is dropped" <<<"$text" || fail "the page does not name unix://"

# VEXA_OUTPUT: a bad value fails as a bad VEXA_RPC_TIMEOUT does.
for value in xml JSON " json"; do
  err=$(VEXA_OUTPUT=$value run 1 "$bin" -s "$tmp/absent.sock" health)
  says "${err//"'$value'"/"'value'"}"
done

# VEXA_RPC_TIMEOUT: a bad value, for a command and for --start, before anything is sent.
for value in -1 1e3 .5 " 2" abc; do
  err=$(VEXA_RPC_TIMEOUT=$value run 1 "$bin" -s "$tmp/absent.sock" health)
  says "${err//"'$value'"/"'value'"}"
  err=$(VEXA_PROC_SOCKET=$tmp/absent.sock VEXA_RPC_TIMEOUT=$value run 1 "$bin" --start)
  [[ $err == "Error: invalid VEXA_RPC_TIMEOUT '$value'"* ]] || fail "--start with '$value' printed [$err]"
done
# The limit on a service that accepts the connection and never answers.
perl -MIO::Socket::UNIX -e '
  my $s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 16) or die;
  my @held; while (my $c = $s->accept) { push @held, $c }' "$tmp/silent.sock" &
silent_pid=$!
for _ in $(seq 1 200); do
  [ -S "$tmp/silent.sock" ] && break
  sleep 0.025
done
err=$(VEXA_RPC_TIMEOUT=0.2 run 1 "$bin" -s "$tmp/silent.sock" health)
err=${err//"$tmp/silent.sock"/socket}
# The page writes the limit as a placeholder in italics.
says "${err//0.2s/limit}"

[ "$failures" -eq 0 ] || exit 1
echo "the man page renders cleanly and says what the program does"
