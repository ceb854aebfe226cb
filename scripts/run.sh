#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing (asking for sudo only then), builds the program
# and starts it. Run it as yourself: the build tree stays yours, and the
# window, which deletes and renames files, runs with your rights only.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -eq 0 && -n "${SUDO_USER:-}" ]]; then
    echo "run.sh: running as root through sudo: the window may delete any file." \
         "Run scripts/run.sh as $SUDO_USER; it asks for sudo itself when a package is missing." >&2
fi
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLVIK_TESTS=OFF
cmake --build build/release
exec build/release/src/app/folvik
