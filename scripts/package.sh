#!/usr/bin/env bash
# Installs what is missing, builds in release mode and makes the Debian package
# build/release/folvik_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLVIK_TESTS=OFF
cmake --build build/release
(cd build/release && cpack -G DEB)
