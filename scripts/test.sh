#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds, and runs every test twice:
# a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build that stops at the
# first report. Between the two it installs the normal build and builds and checks its Debian
# package. A warning fails either build (VEXA_WERROR). The sanitizer build takes the portable
# form of openrpc's byte scans (OPENRPC_PORTABLE), so that the form a processor without one of
# its own runs is tested too, at no build of its own; the fuzz targets keep the processor's form
# under their sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh clang-format-14
jobs=$(nproc)

# Every C and C++ file of the tree as clang-format lays it out (.clang-format); build trees are
# skipped.
find . \( -path './build*' -o -path ./.git \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print0 |
  xargs -0 clang-format-14 --dry-run -Werror

scripts/build.sh build -DVEXA_WERROR=ON
ctest --test-dir build -j"$jobs" --output-on-failure
packaging/check_package.sh build

# -Og with line tables only: the sanitizers' reports keep their file and line, and the build
# takes far less time than with more optimisation (-O1 included) or full debug information.
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=ON -DVEXA_WERROR=ON \
  -DOPENRPC_PORTABLE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure

# Every fuzz target for 15 seconds on its seeds and past findings (scripts/fuzz.sh).
scripts/fuzz.sh 15
