#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds, and runs every test twice:
# in a normal build, and under AddressSanitizer + UndefinedBehaviorSanitizer, stopping at the
# first report. Between the two it installs the normal build and builds and checks its Debian
# package. A warning fails every build (VEXA_WERROR).
#
# The sanitizer run shares the fuzz targets' tree (clang++-14, scripts/fuzz.sh --tests), so that
# the tree the fuzz targets need is the only other full build. The portable form of openrpc's
# byte scans (OPENRPC_PORTABLE), which a processor without a form of its own runs, is built
# beside it with the library's tests only, under the same sanitizers.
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
scripts/build.sh build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=ON \
  -DVEXA_WERROR=ON -DOPENRPC_PORTABLE=ON -DVEXA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG" --target openrpc_tests
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  build-portable/bin/openrpc_tests --gtest_brief=1

# Every test under the sanitizers, then every fuzz target for 15 seconds on its seeds and past
# findings.
scripts/fuzz.sh 15 --tests
