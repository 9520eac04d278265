#!/usr/bin/env bash
# Benchmark of large answers: a canned-answer peer on a temporary Unix socket serves each answer,
# and vexa_embedder is timed against the floor client, which reads the same bytes and discards
# them. A second run of the floor client keeps the answer in memory: the difference shows what
# that memory alone costs. Prints, per scenario, wall time (min/median/max) of both, their ratio,
# the keeping floor, cpu time and peak RSS, then one PASS/FAIL line per goal. Not a test: the
# exit status does not depend on the goals.
#
#   scripts/bench.sh [BUILD_DIR] [--quick]    (--quick: no 500 MB answer)
#   VEXA_BENCH_BINARY=/path/to/vexa_embedder scripts/bench.sh   (time another build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
quick=${2:-}
# hyperfine pairs and repeats the timings; curl and jq give the comparison; installed like the
# build's packages, only if missing.
scripts/setup.sh hyperfine curl jq
cmake --build "$build" -j8 --target vexa_embedder canned_server floor_client >/dev/null
bin=${VEXA_BENCH_BINARY:-$build/bin/vexa_embedder}
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
answers=${VEXA_BENCH_ANSWERS:-$work}
if [ ! -f "$answers/search_200k.json" ]; then
  mkdir -p "$answers"
  if [ "$quick" = "--quick" ]; then
    python3 bench/make_answers.py "$answers" --no-huge
  else
    python3 bench/make_answers.py "$answers"
  fi
fi
sock=$work/rpc.sock

# Times commands (hyperfine's -n NAME COMMAND pairs) in ROUNDS rounds into DIR, one JSON file a
# round. The machine's pace changes from one moment to the next (on a virtual machine it can
# switch between a slow and a fast pace every few hundred milliseconds), so one long batch of
# each command compares moments more than commands: the commands take turns instead, every other
# round in the reverse order, so that all meet the same moments. A command run many times in a
# row also settles the machine to itself (the floor client gets faster over its first ten runs
# or so): each command's first WARMUP runs of a round are not counted, so that what one command
# leaves to the next falls on its own runs only.
in_rounds() {  # dir rounds warm-up-runs counted-runs -n name command ...
  local dir=$1 rounds=$2 warmup=$3 runs=$4
  shift 4
  local commands=("$@") reversed=() i round
  for ((i = ${#commands[@]} - 3; i >= 0; i -= 3)); do reversed+=("${commands[@]:i:3}"); done
  rm -rf "$dir" && mkdir "$dir"
  for round in $(seq "$rounds"); do
    local order=("${commands[@]}")
    ((round % 2)) || order=("${reversed[@]}")
    hyperfine -N -w "$warmup" -r "$runs" --export-json "$dir/$round.json" "${order[@]}" \
      >/dev/null 2>&1
  done
}

scenario() {  # name answer-file rounds warm-up-runs counted-runs command-args...
  local name=$1 file=$2 rounds=$3 warmup=$4 runs=$5
  shift 5
  [ -f "$answers/$file" ] || return 0
  "$build/bin/canned_server" "$sock" "$answers/$file" &
  server_pid=$!
  while [ ! -S "$sock" ]; do sleep 0.05; done
  in_rounds "$work/rounds" "$rounds" "$warmup" "$runs" \
    -n floor "$build/bin/floor_client $sock" \
    -n keep "$build/bin/floor_client $sock --keep" \
    -n vexa "$bin -s $sock $*"
  # cpu and peak RSS from runs of their own (at most 30: they vary far less).
  local measured=$((rounds * runs < 30 ? rounds * runs : 30))
  read -r floor_cpu floor_rss < <(python3 bench/measure.py "$measured" "$build/bin/floor_client" "$sock")
  read -r vexa_cpu vexa_rss < <(python3 bench/measure.py "$measured" "$bin" -s "$sock" "$@")
  local size_mb
  size_mb=$(python3 -c "import os;print(f'{os.path.getsize(\"$answers/$file\")/1e6:.1f}')")
  python3 - "$work/rounds" "$name" "$size_mb" "$floor_cpu" "$vexa_cpu" "$vexa_rss" "$work/goals" <<'PY'
import sys
sys.path.insert(0, "bench")
from rounds import timings
f, k, v = (timings(sys.argv[1])[c] for c in ("floor", "keep", "vexa"))
name, size = sys.argv[2], float(sys.argv[3])
floor_cpu, vexa_cpu, vexa_rss = map(float, sys.argv[4:7])
ms = lambda r, k: r[k] * 1000
med = lambda r: ms(r, "median")
print(f"{name:<14} {size:>7.1f} MB | floor wall {ms(f,'min'):7.2f}/{med(f):7.2f}/{ms(f,'max'):7.2f} ms"
      f" | vexa wall {ms(v,'min'):8.2f}/{med(v):8.2f}/{ms(v,'max'):8.2f} ms"
      f" | ratio {med(v)/med(f):5.2f}x | keeping floor {med(k):7.2f} ms ({med(k)/med(f):4.2f}x)"
      f" | cpu floor {floor_cpu:6.1f} vexa {vexa_cpu:7.1f} ms"
      f" | peak RSS {vexa_rss:7.1f} MB ({vexa_rss/size if size >= 1 else 0:4.2f}x answer)")
with open(sys.argv[7], "a") as goals:
    print(name, med(v) / med(f), vexa_rss / size if size >= 1 else 0, file=goals)
PY
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  rm -f "$sock"
}

echo "scenario        answer    | wall min/median/max                      | ratio of medians | cpu (median) | peak RSS"
scenario health health.json 20 10 10 health
scenario search-200k search_200k.json 20 10 10 search q -k 200000
scenario embed-1m embed_1m.json 20 10 10 embed q
scenario search-2m search_2m.json 1 2 5 search q -k 2000000
scenario answer-500mb search_500mb.json 1 2 3 search q -k 6300000

# Against jq: the same listing through curl and jq (the search answer only).
if command -v jq >/dev/null && command -v curl >/dev/null; then
  "$build/bin/canned_server" "$sock" "$answers/search_200k.json" &
  server_pid=$!
  while [ ! -S "$sock" ]; do sleep 0.05; done
  in_rounds "$work/rounds" 5 3 2 \
    -n vexa "$bin -s $sock search q -k 200000" \
    -n jq "bash -c 'curl -s --unix-socket $sock -d {} http://localhost/rpc | jq -r \".result.hits[] | \\\"\\(.id) \\(.score)\\\"\"'"
  python3 - "$work/rounds" "$work/goals" <<'PY'
import sys
sys.path.insert(0, "bench")
from rounds import timings
v, j = (timings(sys.argv[1])[c] for c in ("vexa", "jq"))
print(f"search-200k vs curl|jq: vexa median {v['median']*1000:.1f} ms, jq median {j['median']*1000:.1f} ms, {j['median']/v['median']:.1f}x faster")
with open(sys.argv[2], "a") as goals:
    print("jq", j["median"] / v["median"], 0, file=goals)
PY
fi

# The goals, each judged on the figures of this run.
python3 - "$work/goals" <<'PY'
import sys
seen = {}
for line in open(sys.argv[1]):
    name, ratio, rss = line.split()
    seen[name] = (float(ratio), float(rss))
goals = [
    ("search-200k wall <= 2.0x floor", "search-200k", lambda r, m: r <= 2.0, 0),
    ("search-200k >= 20x faster than curl|jq", "jq", lambda r, m: r >= 20.0, 0),
    ("embed-1m wall <= 1.6x floor", "embed-1m", lambda r, m: r <= 1.6, 0),
    ("health wall <= 1.3x floor", "health", lambda r, m: r <= 1.3, 0),
]
for name in ("search-200k", "embed-1m", "search-2m", "answer-500mb"):
    goals.append((f"{name} peak RSS <= 1.5x answer", name, lambda r, m: m <= 1.5, 1))
for text, key, passes, _ in goals:
    if key not in seen:
        continue
    ratio, rss = seen[key]
    shown = f"{rss:.2f}x" if "RSS" in text else f"{ratio:.2f}x"
    print(f"goal {text:<44} {shown:>8}  {'PASS' if passes(ratio, rss) else 'FAIL'}")
PY
