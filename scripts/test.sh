#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLVIK_WERROR=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j2
