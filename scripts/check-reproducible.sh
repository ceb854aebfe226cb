#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages of one commit twice and compares them byte for
# byte: the two builds run one after the other (so at different times), in
# folders of different names and depths, from source files whose modification
# times differ (the commit's time, then the time of the second build), under
# another time zone and umask. The first build is checked as scripts/package.sh
# checks it. When the packages differ, diffoscope shows where.
#
#   scripts/check-reproducible.sh [COMMIT]      (HEAD by default)
#
# Exits 0 when both .deb files (the program's and its -dbgsym) are identical.
set -euo pipefail
cd "$(dirname "$0")/.."
commit=${1:-HEAD}
scripts/install-deps.sh --package
# The unit tests have run already where this runs (the test command); the
# comparison is about the packages.
export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"

work=$(mktemp -d "${TMPDIR:-/tmp}/folvik-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(git show "$commit:debian/changelog" | dpkg-parsechangelog -l- -SVersion)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
debs=("folvik_${version}_$arch.deb" "folvik-dbgsym_${version}_$arch.deb")

# The commit's files, once with the commit's time (git archive) and once with
# the time of the moment each is copied.
mkdir "$work/tree-commit-time" "$work/tree-now"
git archive "$commit" | tar -x -C "$work/tree-commit-time"
git archive "$commit" | tar -x -m -C "$work/tree-now"

first=$work/first
second=$work/second/in/a/deeper/folder
scripts/package.sh --from "$work/tree-commit-time" --output "$first"
(umask 0002 && TZ=Pacific/Kiritimati scripts/package.sh --no-check --from "$work/tree-now" --output "$second")

differ=0
for deb in "${debs[@]}"; do
    if cmp "$first/$deb" "$second/$deb"; then
        echo "identical: $deb ($(sha256sum <"$first/$deb" | cut -c1-16)...)"
    else
        differ=1
        echo "DIFFERENT: $deb" >&2
        if command -v diffoscope >/dev/null; then
            # The first differences are what matters; the report can be long.
            { diffoscope --text - "$first/$deb" "$second/$deb" || true; } | head -n 400 || true
        fi
    fi
done
((differ == 0)) || { echo "check-reproducible.sh: two builds of $commit differ" >&2; exit 1; }
echo "check-reproducible.sh: two builds of $commit give identical packages"
