#!/usr/bin/env bash
# Runs clang-tidy-14 with the checks of .clang-tidy on the product sources: the libraries, the
# executable, the stand-ins and the documentation generator (not the tests, the fuzz targets or
# the benchmark helpers). Prints every finding once and exits 1 when there is any.
#
#   scripts/lint.sh [FILE...]      FILEs (paths from the top of the tree) instead of all sources
#
# The compile commands come from build-lint/ (LINT_BUILD_DIR), configured here and never built:
# the same commands as a build's, with precompiled headers off, since clang-tidy cannot read
# GCC's. Findings in the tree's own headers count too. Runs as many files at a time as there
# are cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh clang-tidy-14 >&2

build=${LINT_BUILD_DIR:-build-lint}
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DVEXA_TESTS=OFF -DVEXA_BENCH=OFF >/dev/null

sources=(openrpc/src vexa_embedder_sdk/src vexa_proc_sdk/src vexa_embedder/src standins/src
  packaging/src)
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find "${sources[@]}" -name '*.cpp' | sort)
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# One file: its diagnostics, without clang-tidy's counts of what it suppressed, into
# $out/<n>.log; the file's name into $out/<n>.failed when clang-tidy reports anything.
lint_one() {
  local n=$1 file=$2
  if ! clang-tidy-14 --quiet -p "$build" --extra-arg=-Wno-unknown-warning-option "$file" \
    >"$out/$n.log" 2>"$out/$n.err"; then
    echo "$file" >"$out/$n.failed"
  fi
  grep -v -e ' warnings\? generated\.$' -e '^Suppressed ' -e '^Use -header-filter' \
    "$out/$n.err" >>"$out/$n.log" || true
}
export -f lint_one
export build out
for i in "${!files[@]}"; do printf '%s\0%s\0' "$i" "${files[$i]}"; done |
  xargs -0 -n 2 -P "$(nproc)" bash -c 'lint_one "$1" "$2"' _

# A header's finding shows once per file that includes it: each finding (its line and the
# lines under it, up to the next finding) is printed once, in the order first met.
findings=$(for i in "${!files[@]}"; do cat "$out/$i.log"; done | awk '
  /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / { repeated = ($0 in seen); seen[$0] = 1 }
  !repeated { print }')
failed=$(find "$out" -name '*.failed' | wc -l)
count=$(printf '%s' "$findings" | grep -c -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' || true)
if [ "$failed" -gt 0 ] || [ "$count" -gt 0 ]; then
  printf '%s\n' "$findings"
  echo "lint: $count findings, reported for $failed of ${#files[@]} files" >&2
  exit 1
fi
echo "lint: no findings in ${#files[@]} files" >&2
