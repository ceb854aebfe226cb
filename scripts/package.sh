#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds in release mode, makes the Debian package
# build/release/folvik_<version>_amd64.deb and checks it with lintian, which
# must report no error and no warning.
#
#   scripts/package.sh                 the whole release build, package and check
#   scripts/package.sh --check DIR     packages the build already in DIR and checks it
#                                      (what the test command runs)
set -euo pipefail
cd "$(dirname "$0")/.."

# Packages the build in $1 into $1/<output folder $2> and runs lintian on it.
package_and_check() {
    local build=$1 output
    output=$(realpath -m "$1/$2")
    rm -f "$output"/*.deb
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$output" >/dev/null
    local deb
    deb=$(find "$output" -maxdepth 1 -name '*.deb' -print -quit)
    [[ -n "$deb" ]] || { echo "package.sh: cpack made no package" >&2; exit 1; }
    echo "lintian $deb"
    lintian --fail-on error,warning --tag-display-limit 0 "$deb"
    echo "lintian: no errors and no warnings"
}

if [[ "${1:-}" == "--check" ]]; then
    [[ $# -eq 2 ]] || { echo "usage: scripts/package.sh [--check BUILD_DIR]" >&2; exit 2; }
    package_and_check "$(realpath "$2")" package-check
    exit 0
fi

scripts/install-deps.sh --test
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLVIK_TESTS=OFF
cmake --build build/release
package_and_check "$(realpath build/release)" .
