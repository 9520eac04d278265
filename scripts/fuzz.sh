#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++-14 (address and undefined-behaviour
# checks) into build-fuzz/ and runs each for SECONDS (default 30) on its seeds and the inputs
# that once found a fault.
#
#   scripts/fuzz.sh [SECONDS] [--tests]
#
# With --tests the tree also builds every test and runs them all under the same checks first:
# the test command's sanitizer run, at no build of its own.
#
# The targets run side by side, as many at a time as there are cores (at most 8). First every
# file of fuzz/regressions/<target>/ runs once; then the target fuzzes for SECONDS starting
# from fuzz/corpus/<target>/ (and its other seed folders). New corpus entries go to
# build-fuzz/fuzz-corpus/<target>/, so a run leaves the tree clean and the next run goes on from
# there; an input that finds a fault is written to build-fuzz/fuzz-findings/<target>/. Exits
# non-zero when the build fails or any target reports a crash, a leak, a timeout, running out
# of memory or a failed property.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:-30}
tests=OFF
[ "${2:-}" != --tests ] || tests=ON
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || [ $# -gt 2 ] || { [ $# -eq 2 ] && [ $tests = OFF ]; }; then
  echo "usage: $0 [SECONDS] [--tests]" >&2
  exit 2
fi

# target, longest input, dictionary of fuzz/dictionaries/ (or -), seed folders besides
# fuzz/corpus/<target>/.
suite=openrpc/tests/data/JSONTestSuite/test_parsing
targets=(
  "json_reader 8192 json $suite"
  "rpc_response 8192 json"
  "utf8 1024 - $suite"
  "http_response 8192 http"
  "records 8192 json"
  "command_line 1024 command_line"
  "planned_reads 8192 json"
)

scripts/setup.sh clang-14 libclang-rt-14-dev

cores=$(nproc)
parallel=$((cores < 8 ? cores : 8))
build="build-fuzz"
# -O1 with line tables and assertions on, as libFuzzer advises; a warning fails the build.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVEXA_FUZZ=ON -DVEXA_TESTS=$tests -DVEXA_STATIC=OFF \
  -DVEXA_WERROR=ON >/dev/null
if [ $tests = ON ]; then
  cmake --build "$build" -j"$cores"
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$build" -j"$cores" --output-on-failure
else
  cmake --build "$build" -j"$parallel" --target vexa_fuzz
fi

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
logs=$build/fuzz-logs
rm -rf "$logs"
mkdir -p "$logs"

# Runs one target; its whole output goes to its log.
run_target() {
  local name=$1 max_len=$2 dictionary=$3
  shift 3
  local binary=$build/fuzz/${name}_fuzz
  local corpus=$build/fuzz-corpus/$name findings=$build/fuzz-findings/$name
  mkdir -p "$corpus" "$findings"
  local options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/")
  [ "$dictionary" = - ] || options+=(-dict="fuzz/dictionaries/$dictionary.dict")
  local regressions=()
  if [ -d "fuzz/regressions/$name" ]; then
    mapfile -t regressions < <(find "fuzz/regressions/$name" -type f | sort)
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    "$binary" "${options[@]}" "${regressions[@]}" || return 1
  fi
  local seeds=("fuzz/corpus/$name" "$@")
  [ ${#regressions[@]} -eq 0 ] || seeds+=("fuzz/regressions/$name")
  "$binary" "${options[@]}" -max_len="$max_len" -max_total_time="$seconds" \
    -print_final_stats=1 "$corpus" "${seeds[@]}"
}

# libFuzzer's closing lines and one summary line for a finished target.
report() {
  local name=$1 status=$2 log=$logs/$1.log
  echo "--- $name ---"
  if [ "$status" -eq 0 ]; then
    grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs|stat::)' "$log" || true
    local done_line
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
    echo "fuzz: $name: ok: ${done_line:-no DONE line}"
  else
    tail -n 60 "$log"
    echo "fuzz: $name: FAILED (status $status); inputs in $build/fuzz-findings/$name/, log in $log"
  fi
}

declare -A pid_of
failed=0
finish_one() {
  local done_pid status=0 name
  wait -n -p done_pid "${pid_of[@]}" || status=$?
  for name in "${!pid_of[@]}"; do
    if [ "${pid_of[$name]}" = "$done_pid" ]; then
      unset "pid_of[$name]"
      report "$name" "$status"
      [ "$status" -eq 0 ] || failed=1
      return
    fi
  done
}

echo "Fuzzing ${#targets[@]} targets for $seconds s each, $parallel at a time"
for entry in "${targets[@]}"; do
  read -r name max_len dictionary extra <<<"$entry"
  # shellcheck disable=SC2086 # extra seed folders are words
  run_target "$name" "$max_len" "$dictionary" $extra >"$logs/$name.log" 2>&1 &
  pid_of[$name]=$!
  while [ ${#pid_of[@]} -ge "$parallel" ]; do finish_one; done
done
while [ ${#pid_of[@]} -gt 0 ]; do finish_one; done

if [ "$failed" -ne 0 ]; then
  echo "fuzz: findings; each input that found a fault belongs in fuzz/regressions/<target>/" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran $seconds s without a finding"
