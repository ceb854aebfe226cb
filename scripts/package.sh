#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds in release mode, makes the Debian package
# build/release/folvik_<version>_amd64.deb and checks it with lintian, which
# must report no error, no warning and none of its hardening tags, and checks
# that it holds the files a user looks for.
#
#   scripts/package.sh                 the whole release build, package and check
#   scripts/package.sh --check DIR     packages the build already in DIR and checks it
#                                      (what the test command runs)
set -euo pipefail
cd "$(dirname "$0")/.."

# lintian reports missing hardening only as information: none of those tags
# may show. A Debug build goes without _FORTIFY_SOURCE, which needs the
# optimiser (packaging/hardening.cmake), so only an optimised one is held to it.
check_hardening() {
    local build=$1 deb=$2 tags=hardening-no-bindnow,hardening-no-relro,hardening-no-pie found
    grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$build/CMakeCache.txt" || tags+=,hardening-no-fortify-functions
    found=$(lintian --display-info --tags "$tags" "$deb")
    [[ -z "$found" ]] || { echo "$found"; echo "package.sh: the program lacks Debian's hardening" >&2; exit 1; }
    echo "lintian: hardened ($tags absent)"
}

# The files that users and their desktops look for, each where it is looked for.
check_contents() {
    local deb=$1 listing path
    listing=$(dpkg-deb --contents "$deb")
    for path in usr/bin/folvik usr/share/applications/org.folvik.Folvik.desktop \
        usr/share/metainfo/org.folvik.Folvik.metainfo.xml usr/share/man/man1/folvik.1.gz \
        usr/share/bash-completion/completions/folvik; do
        grep -q " \./$path\$" <<<"$listing" || { echo "package.sh: the package lacks /$path" >&2; exit 1; }
    done
    echo "contents: program, desktop entry, metainfo, manual page and bash completion in place"
}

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
    check_hardening "$build" "$deb"
    check_contents "$deb"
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
