#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from the source package that debian/ describes,
# as Debian would: the source package (dpkg-source), then the binary package
# and its debug symbols with `dpkg-buildpackage -us -uc -b`, in a copy of the
# tree so that the build leaves the checkout as it was. Then checks them:
# lintian on the source and binary packages at -EvIL +pedantic (every tag
# that remains is explained by an override in debian/), no RUNPATH and no
# .comment section in the program, and the files users look for in place.
#
#   scripts/package.sh                  packages the tracked files of the checkout
#                                       into build/package/ (folvik_<version>_<arch>.deb)
#   scripts/package.sh --from TREE      packages the source tree TREE instead
#   scripts/package.sh --output DIR     puts the packages into DIR (made anew)
#   scripts/package.sh --no-check       builds without the checks
#
# The unit tests run during the build unless DEB_BUILD_OPTIONS has nocheck,
# as in any Debian package build; the test command sets it, having run them.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$(pwd)

usage() {
    echo "usage: scripts/package.sh [--from TREE] [--output DIR] [--no-check]" >&2
    exit 2
}

from='' output=build/package check=yes
while (($#)); do
    case $1 in
        --from) (($# >= 2)) || usage; from=$(realpath "$2"); shift 2 ;;
        --output) (($# >= 2)) || usage; output=$2; shift 2 ;;
        --no-check) check=no; shift ;;
        *) usage ;;
    esac
done

scripts/install-deps.sh --package

# The version is the changelog's; the program's own (CMake's project()) must agree.
version=$(dpkg-parsechangelog -l debian/changelog -SVersion)
project_version=$(sed -n 's/^project(folvik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
if [[ "$version" != "$project_version" ]]; then
    echo "package.sh: debian/changelog is at $version but CMakeLists.txt at $project_version" >&2
    exit 1
fi

# The output folder is made anew; one that package.sh did not make is left alone.
output=$(realpath -m "$output")
if [[ -e "$output" && ! -e "$output/.folvik-package" ]]; then
    echo "package.sh: $output exists and is not a package folder; choose another --output" >&2
    exit 1
fi
rm -rf "$output"
mkdir -p "$output"
touch "$output/.folvik-package"

# The source tree, copied to <output>/folvik-<version>: the given tree, or the
# checkout's tracked files as they are now (changes not yet committed included).
tree=$output/folvik-$version
mkdir "$tree"
if [[ -n "$from" ]]; then
    cp -a "$from/." "$tree/"
else
    git -C "$checkout" ls-files -z | while IFS= read -r -d '' file; do
        [[ -e "$file" ]] && printf '%s\0' "$file"
    done | tar -c --null -T - | tar -x -C "$tree"
fi

(cd "$output" && dpkg-source --build "folvik-$version" >/dev/null)
# Every core, unless DEB_BUILD_OPTIONS says how many.
cores=$(nproc)
[[ " ${DEB_BUILD_OPTIONS:-} " == *" parallel="* ]] || export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=$cores"
(cd "$tree" && dpkg-buildpackage -us -uc -b)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$output/folvik_${version}_$arch.deb
dbgsym=$output/folvik-dbgsym_${version}_$arch.deb
for built in "$deb" "$dbgsym" "$output/folvik_$version.dsc"; do
    [[ -f "$built" ]] || { echo "package.sh: the build made no $(basename "$built")" >&2; exit 1; }
done
[[ $check == yes ]] || { echo "package.sh: $deb (not checked)"; exit 0; }

# Debian Policy 10.2: no search path of its own; .comment is stripped (dh_strip);
# PIE, which Debian's compiler builds by default.
check_binary() {
    local unpacked program
    unpacked=$(mktemp -d)
    dpkg-deb -x "$deb" "$unpacked"
    program=$unpacked/usr/bin/folvik
    if readelf -d "$program" | grep -E '\((RUNPATH|RPATH)\)'; then
        echo "package.sh: the program carries a search path" >&2; exit 1
    fi
    if readelf -S -W "$program" | grep -F ' .comment '; then
        echo "package.sh: the program keeps its .comment section" >&2; exit 1
    fi
    if ! readelf -h "$program" | grep -q 'Type: *DYN'; then
        echo "package.sh: the program is not a position-independent executable" >&2; exit 1
    fi
    rm -rf "$unpacked"
    echo "program: position-independent, no RUNPATH, no .comment"
}

# The files that users and their desktops look for, each where it is looked for.
check_contents() {
    local listing path
    listing=$(dpkg-deb --contents "$deb")
    for path in usr/bin/folvik usr/share/applications/org.folvik.Folvik.desktop \
        usr/share/metainfo/org.folvik.Folvik.metainfo.xml usr/share/man/man1/folvik.1.gz \
        usr/share/bash-completion/completions/folvik usr/share/icons/hicolor/scalable/apps/org.folvik.Folvik.svg \
        usr/share/doc/folvik/changelog.gz usr/share/doc/folvik/copyright; do
        grep -q " \./$path\$" <<<"$listing" || { echo "package.sh: the package lacks /$path" >&2; exit 1; }
    done
    echo "contents: program, desktop entry, icon, metainfo, manual page, completion, changelog and copyright in place"
}

echo "lintian -EvIL +pedantic on the source and binary packages"
lintian -EvIL +pedantic --fail-on error,warning,info,pedantic,experimental --tag-display-limit 0 \
    "$output/folvik_$version.dsc" "$deb" "$dbgsym"
echo "lintian: no tag at any level but those explained in debian/"
check_binary
check_contents
echo "package.sh: $deb"
