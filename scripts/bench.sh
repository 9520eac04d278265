#!/usr/bin/env bash
# Benchmark of vexa_embedder against the floor: what any client of the same answer must do.
# A canned server of bench/ holds each answer in memory and serves it on a temporary Unix
# socket; bench/floor_client (static C) makes the program's probe connection, sends the same
# request bytes and reads the whole body into memory reserved from its Content-Length, with the
# program's huge-page advice. bench/pair_runner runs the floor and vexa_embedder in turn, one
# pair after the other, each run forked and waited for with wait4 (wall, cpu and peak RSS of the
# process itself), the report going to a pipe that is read and thrown away. Every scenario runs
# unpinned and pinned to one processor; the ratios are taken per pair and printed min/median/max,
# then one PASS/FAIL line per goal. Each scenario also pairs the floor with its bound, the floor
# client that then looks at every byte once and writes a report of the program's size: what a
# client that checks and prints costs at the least, shown beside each goal on time.
# Not a test: the exit status does not depend on the goals.
#
#   scripts/bench.sh [BUILD_DIR] [--quick]    (--quick: no 500 MB answer, fewer pairs)
#   VEXA_BENCH_BINARY=/path/to/vexa_embedder scripts/bench.sh   (time another build)
#   VEXA_BENCH_CPU=N       the processor of the pinned runs (default: the last one allowed)
#   VEXA_BENCH_ANSWERS=DIR keep the generated answers in DIR and reuse them
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
quick=${2:-}
# curl and jq for the comparison, strace to count thread creations; installed like the build's
# packages, only if missing.
scripts/setup.sh curl jq strace
targets=(canned_server floor_client pair_runner)
[ -n "${VEXA_BENCH_BINARY:-}" ] || targets+=(vexa_embedder)
cmake --build "$build" -j8 --target "${targets[@]}" >/dev/null
bin=$(realpath "${VEXA_BENCH_BINARY:-$build/bin/vexa_embedder}")
tools=$(realpath "$build/bin")
cpu=${VEXA_BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Both sides run from copies, as an installed program runs: the linker writes its output in many
# small pieces, and a file written that way costs each start of it more to map than the same
# bytes written whole, as an install or a copy writes them.
cp "$bin" "$work/vexa_embedder"
cp "$tools/floor_client" "$work/floor_client"
bin=$work/vexa_embedder
answers=${VEXA_BENCH_ANSWERS:-$work}
if [ ! -f "$answers/search_200k_pairs.json" ] || { [ "$quick" != "--quick" ] &&
  [ ! -f "$answers/search_500mb.json" ]; }; then
  mkdir -p "$answers"
  if [ "$quick" = "--quick" ]; then
    python3 bench/make_answers.py "$answers" --no-huge
  else
    python3 bench/make_answers.py "$answers"
  fi
fi
sock=$work/rpc.sock
goals=$work/goals

serve() {  # answer-file [scenario]: the canned server, until stop_serving
  rm -f "$sock"
  "$tools/canned_server" "$sock" "$@" 2>>"$work/server.err" &
  server_pid=$!
  while [ ! -S "$sock" ]; do sleep 0.02; done
}
stop_serving() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# One scenario: warm-up pairs of each side first (not counted), then the counted pairs,
# unpinned and then pinned. Variables set before the call (VEXA_OUTPUT=json scenario ...) reach
# every run of it. The threads that the program creates are counted on one run of
# its own under strace, outside the timed runs.
scenario() {  # name answer-file warm-up-pairs pairs command-args...
  local name=$1 file=$2 warmup=$3 pairs=$4
  shift 4
  [ -f "$answers/$file" ] || return 0
  serve "$answers/$file" "$name"
  local floor=("$work/floor_client" "$sock" "$name") vexa=("$bin" -s "$sock" "$@") pin
  # The bound: the floor that also looks at every byte and writes a report of the program's size.
  local bound=("${floor[@]}" "$("${vexa[@]}" | wc -c)")
  for pin in unpinned pinned; do
    local pinning=()
    [ "$pin" = unpinned ] || pinning=(-p "$cpu")
    "$tools/pair_runner" "${pinning[@]}" "$warmup" "$pairs" -- "${floor[@]}" -- "${vexa[@]}" \
      >"$work/runs"
    python3 bench/figures.py scenario "$name" "$(stat -c %s "$answers/$file")" "$pin" \
      "$work/runs" "$goals"
    "$tools/pair_runner" "${pinning[@]}" "$warmup" "$pairs" -- "${floor[@]}" -- "${bound[@]}" \
      >"$work/runs"
    python3 bench/figures.py scenario "$name" "$(stat -c %s "$answers/$file")" "$pin" \
      "$work/runs" "$goals" bound
  done
  strace -f -qq -e trace=clone,clone3,fork,vfork -o "$work/strace" "${vexa[@]}" >/dev/null
  echo "$name $(grep -c -E '^[0-9]+ +(clone|clone3|fork|vfork)\(' "$work/strace" || true)" \
    >>"$work/threads"
  stop_serving
  if [ -s "$work/server.err" ]; then
    cat "$work/server.err" >&2
    echo "vexa_embedder sent another request than the floor: its figures compare nothing" >&2
    exit 1
  fi
}

echo "pinned: both sides on processor $cpu (as taskset -c $cpu); wall, cpu and peak RSS min/median/max"
if [ "$quick" = "--quick" ]; then
  scenario health health.json 5 30 health
  scenario search-200k search_200k.json 3 10 search q -k 200000
  VEXA_OUTPUT=json scenario search-200k-json search_200k.json 3 10 search q -k 200000
  scenario search-200k-pairs search_200k_pairs.json 3 10 search q -k 200000
  scenario embed-1m embed_1m.json 3 10 embed q
  scenario search-2m search_2m.json 1 5 search q -k 2000000
else
  scenario health health.json 20 100 health
  scenario search-200k search_200k.json 5 40 search q -k 200000
  VEXA_OUTPUT=json scenario search-200k-json search_200k.json 5 40 search q -k 200000
  scenario search-200k-pairs search_200k_pairs.json 5 40 search q -k 200000
  scenario embed-1m embed_1m.json 5 40 embed q
  scenario search-2m search_2m.json 3 30 search q -k 2000000
  scenario answer-500mb search_500mb.json 2 30 search q -k 6300000
fi
echo "fact threads $(awk '{s += $2} END {print s}' "$work/threads") $(awk '{printf "%s%s=%s", (NR > 1 ? " " : ""), $1, $2}' "$work/threads")" >>"$goals"

# Under a limit of address space, from twice the answer plus 30 MB upward in steps of 10 MB,
# the 200,000-hit search must pass at every limit.
serve "$answers/search_200k.json" search-200k
size=$(stat -c %s "$answers/search_200k.json")
lowest=$(((2 * size + 30000000 + 999999) / 1000000))
failed=()
for ((limit = lowest; limit <= lowest + 200; limit += 10)); do
  (ulimit -v $((limit * 1000000 / 1024)) && exec "$bin" -s "$sock" search q -k 200000) \
    >/dev/null 2>&1 || failed+=("$limit")
done
echo "fact ulimit $lowest $((lowest + 200)) ${failed[*]}" >>"$goals"
stop_serving

# Against curl | jq printing the same listing (not a goal: a point of comparison).
serve "$answers/search_200k.json"
jq_filter='.result.hits[] | "\(.id) \(.score)"'
"$tools/pair_runner" 1 5 -- "$bin" -s "$sock" search q -k 200000 -- /bin/sh -c \
  "curl -s --unix-socket '$sock' -d '{}' http://localhost/rpc | jq -r '$jq_filter'" >"$work/runs"
awk '{t[$1] = t[$1] " " $2 / 1e6} END {print t["a"]; print t["b"]}' "$work/runs" |
  python3 -c 'import statistics, sys
v, j = (statistics.median(map(float, l.split())) for l in sys.stdin)
print(f"search-200k against curl | jq: vexa median {v:.1f} ms, curl | jq median {j:.1f} ms ({j / v:.1f}x)")'
stop_serving

python3 bench/figures.py goals "$goals"
