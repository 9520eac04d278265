#!/usr/bin/env bash
# Runs the whole main job of vexa_embedder on this machine, against the stand-in programs built
# beside it (standins/): starts a stand-in vexa_proc, starts the service through it, uses every
# kind of command, and stops everything again.
#
#   scripts/demo.sh                  installs what is missing, builds into build/, runs the demo
#   scripts/demo.sh --check BIN_DIR  runs the demo against BIN_DIR only, stops at the first step
#                                    that fails and checks the key lines of the output (tests)
#   scripts/demo.sh --serve [BIN_DIR]  builds (without BIN_DIR), starts the stand-in vexa_proc
#                                    and the service through it, and leaves them running; prints
#                                    on standard output the one `export` line that points
#                                    vexa_embedder at them, for `eval "$(scripts/demo.sh --serve)"`
#   scripts/demo.sh --end            stops what --serve started (found through the exported
#                                    VEXA_DEMO_DIR) and removes its directory; run again, it
#                                    says that the demo has already ended
#
# Everything happens in a fresh temporary directory (sockets, logs, corpus store) on a free
# loopback port; it is removed at the end, and no process is left behind, also after a failure
# (with --serve, at --end).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
programs=(vexa_embedder vexa_proc vexa_embedderd vexa_embedder_server vexa_embedder_ui)
usage="usage: $0 [--check BIN_DIR | --serve [BIN_DIR] | --end]"
check=0
serve=0

# --end: the service and the process manager that --serve left running, then their directory.
if [ "${1:-}" = "--end" ]; then
  dir=${VEXA_DEMO_DIR:-}
  if [ $# -ne 1 ] || [ -z "$dir" ]; then
    echo "demo: nothing to end; --end needs the VEXA_DEMO_DIR that --serve exported" >&2
    exit 2
  fi
  # An --end before this one removed the directory, and the variable stays exported.
  if [ ! -e "$dir" ]; then
    echo "demo: the demo of $dir has already ended" >&2
    exit 0
  fi
  if [ ! -f "$dir/vexa_proc.pid" ]; then
    echo "demo: $dir is not a directory that --serve made; nothing ended" >&2
    exit 2
  fi
  VEXA_SOCKET_DIR=$dir/sockets "$dir/bin/vexa_embedder" --stop
  pid=$(cat "$dir/vexa_proc.pid")
  # Only the process manager that --serve started, should the number have been reused since.
  if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = vexa_proc ]; then
    kill -TERM "$pid"
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -rf "$dir"
  echo "demo: stopped and removed $dir" >&2
  exit 0
fi

if [ "${1:-}" = "--serve" ]; then
  serve=1
  shift
fi
if [ "${1:-}" = "--check" ] && [ "$serve" -eq 0 ]; then
  if [ $# -ne 2 ]; then
    echo "$usage" >&2
    exit 2
  fi
  check=1
  bin=$(cd "$2" && pwd) || exit 2
elif [ "$serve" -eq 1 ] && [ $# -eq 1 ]; then
  bin=$(cd "$1" && pwd) || exit 2
elif [ $# -ne 0 ]; then
  echo "$usage" >&2
  exit 2
else
  set -e
  # With --serve, standard output carries only the export line.
  if [ "$serve" -eq 1 ]; then exec 3>&1 1>&2; fi
  "$root/scripts/setup.sh"
  # Only what the demo runs: the executable and the stand-ins (scripts/test.sh builds the rest).
  echo "Building (scripts/build.sh build --target vexa_demo_programs)..."
  "$root/scripts/build.sh" build --target vexa_demo_programs
  set +e
  if [ "$serve" -eq 1 ]; then exec 1>&3 3>&-; fi
  bin="$root/build/bin"
fi

for program in "${programs[@]}"; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is missing; build first" >&2
    exit 1
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vexa-demo.XXXXXX") || exit 1
proc_pid=""

show_logs() {
  local log
  for log in "$tmp"/logs/*.log; do
    [ -f "$log" ] || continue
    echo "--- ${log#"$tmp"/} ---" >&2
    tail -n 20 "$log" >&2
  done
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  # --serve leaves everything running once the service has started.
  [ "$serve" -eq 1 ] && [ "$status" -eq 0 ] && exit 0
  if [ -n "$proc_pid" ] && kill -0 "$proc_pid" 2>/dev/null; then
    # The process manager stops the programs it runs before it exits.
    kill -TERM "$proc_pid" 2>/dev/null
    for _ in $(seq 1 100); do
      kill -0 "$proc_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$proc_pid" 2>/dev/null
    wait "$proc_pid" 2>/dev/null
  fi
  [ "$status" -eq 0 ] || show_logs
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "demo: $*" >&2
  exit 1
}

# A loopback port that nothing listens on.
free_port() {
  local port
  for _ in $(seq 1 100); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# Shell words as a person would type them.
quote() {
  local arg out=""
  for arg in "$@"; do
    if [[ "$arg" =~ ^[A-Za-z0-9_./:=+-]+$ ]]; then
      out+=" $arg"
    else
      out+=" '${arg//\'/\'\\\'\'}'"
    fi
  done
  printf '%s' "${out# }"
}

# step [--expect REGEX] ARGS...: shows and runs one vexa_embedder command. The command must
# succeed; in check mode its output must also hold a line matching REGEX.
step() {
  local expect=""
  if [ "$1" = "--expect" ]; then
    expect=$2
    shift 2
  fi
  printf '\n$ vexa_embedder %s\n' "$(quote "$@")"
  local output status
  output=$("$bin/vexa_embedder" "$@" 2>&1 </dev/null)
  status=$?
  printf '%s\n' "$output"
  [ "$status" -eq 0 ] || fail "'vexa_embedder $(quote "$@")' exited with status $status"
  if [ "$check" -eq 1 ] && [ -n "$expect" ] && ! grep -Eq -- "$expect" <<<"$output"; then
    fail "'vexa_embedder $(quote "$@")' printed no line matching: $expect"
  fi
}

export VEXA_SOCKET_DIR="$tmp/sockets"
unset VEXA_PROC_SOCKET
VEXA_EMBEDDERD_PORT=$(free_port) || fail "no free loopback port found"
export VEXA_EMBEDDERD_PORT
export PATH="$bin:$PATH"

if [ "$serve" -eq 1 ]; then exec 3>&1 1>&2; fi
echo "Sockets in $VEXA_SOCKET_DIR, embedding daemon on 127.0.0.1:$VEXA_EMBEDDERD_PORT"
mkdir -p "$tmp/logs"
if [ "$serve" -eq 1 ]; then
  # In a session of its own, so that it outlives this script and the terminal's signals.
  setsid "$bin/vexa_proc" --state-dir "$tmp/logs" >"$tmp/logs/vexa_proc.log" 2>&1 </dev/null 3>&- &
else
  "$bin/vexa_proc" --state-dir "$tmp/logs" >"$tmp/logs/vexa_proc.log" 2>&1 &
fi
proc_pid=$!
for _ in $(seq 1 200); do
  [ -S "$VEXA_SOCKET_DIR/vexa_proc/rpc.sock" ] && break
  kill -0 "$proc_pid" 2>/dev/null || fail "vexa_proc did not start"
  sleep 0.025
done
[ -S "$VEXA_SOCKET_DIR/vexa_proc/rpc.sock" ] || fail "vexa_proc did not open its socket"
echo "Process manager (stand-in vexa_proc) running, pid $proc_pid"

if [ "$serve" -eq 1 ]; then
  step --expect '^vexa_embedder started successfully$' --start
  echo "$proc_pid" >"$tmp/vexa_proc.pid"
  # --end stops the service with this same executable, wherever the user's PATH then leads.
  ln -s "$bin" "$tmp/bin"
  echo
  echo "The service runs until 'scripts/demo.sh --end'. For another shell:"
  line="export VEXA_DEMO_DIR=$(printf %q "$tmp") VEXA_SOCKET_DIR=$(printf %q "$VEXA_SOCKET_DIR")"
  line+=" VEXA_EMBEDDERD_PORT=$VEXA_EMBEDDERD_PORT PATH=$(printf %q "$bin"):\"\$PATH\""
  echo "  $line"
  echo "$line" >&3
  exit 0
fi

step --expect '^vexa_embedder started successfully$' --start
step --expect '^Status: +ok$' health
step --expect "^Namespace 'demo' created\.$" ns-create demo
step -n demo add paris "Paris is the capital and largest city of France."
step -n demo add rome "Rome is the capital of Italy, built on seven hills."
step -n demo add everest "Mount Everest is the highest mountain on Earth."
step --expect "^Document count in 'demo': 3$" -n demo count
step --expect '^ 1\. paris \(score: ' -n demo search "capital of France" -k 3
step --expect '^ 1\. b \(score: ' rerank "tallest mountain" \
  '[{"id":"a","text":"Rome is in Italy"},{"id":"b","text":"Everest is the tallest mountain"}]' -k 2
step --expect '^Dimensions: +384$' embed "hello world"
step --expect '^Count: +[1-9][0-9]*$' corpus-download
step --expect '^Size: +[0-9]+\.[0-9]{2} MB$' corpus-stats
step --expect '^Loaded: +100$' -n trivia corpus-load --count 100
step --expect '^  What is the capital of France\? -> trivia-0001 \(' -n trivia benchmark -k 3
step --expect '^  In memory: +3$' -n demo stats
step --expect '^  demo \(3 docs, [0-9]+ bytes\)$' ns-list
step --expect "^Document 'rome' deleted from namespace 'demo'\.$" -n demo delete rome
step --expect "^Index cleared for namespace 'demo'\.$" -n demo clear --force
step --expect "^Document count in 'demo': 0$" -n demo count
step --expect '^vexa_embedder stopped successfully$' --stop

echo
echo "Demo finished: every step succeeded."
