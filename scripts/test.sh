#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then runs every check the project has:
#   the formatting of tracked sources, the build with warnings as errors and
#   its tests, clang-tidy on src/, the tests again under AddressSanitizer and
#   UndefinedBehaviorSanitizer, each fuzz target for a bounded time, and the
#   Debian package: built twice and compared byte for byte, checked by lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

step "build and tests"
# The benchmarks are built (not run) so that they keep compiling.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLVIK_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DFOLVIK_BENCHMARKS=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j"$jobs"

step "clang-tidy"
find src -name '*.cpp' -print0 | xargs -0 -P"$jobs" -n1 clang-tidy -p build/test --quiet

step "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLVIK_WERROR=ON -DFOLVIK_SANITIZE=ON
cmake --build build/asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan --output-on-failure -j"$jobs"

step "fuzzing"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLVIK_TESTS=OFF -DFOLVIK_FUZZ=ON
cmake --build build/fuzz --target fuzz_drivepath
for name in drivepath; do
    found=$(mktemp -d)
    build/fuzz/fuzz/fuzz_$name "$found" "fuzz/corpus/$name" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 2>&1 | tail -n 3
    rm -rf "$found"
done

step "reproducible Debian package"
started=$SECONDS
scripts/check-reproducible.sh
echo "reproducible Debian package: $((SECONDS - started)) s"

printf '\nAll checks passed.\n'
