#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building (with --package, also packaging;
# with --test, testing, which packages too) needs, skipping those already
# installed. Run it as yourself: it asks for sudo only when a package is
# missing (root, as in CI, needs no sudo).
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libicu-dev libgl-dev xdg-utils fonts-dejavu-extra)
packages+=(pkg-config liburing-dev) # the walk sends its stat requests through io_uring
# scripts/package.sh: the source package's build (debian/control's
# Build-Depends beyond the above) and lintian.
package_tools=(debhelper dpkg-dev lintian tzdata)
case "${1:-}" in
    --package) packages+=("${package_tools[@]}") ;;
    --test)
        packages+=(xvfb xauth dbus at-spi2-core python3-pyatspi clang clang-format clang-tidy libclang-rt-14-dev tzdata
                   desktop-file-utils appstream dpkg-dev file btrfs-progs lintian mandoc
                   e2fsprogs util-linux) # e2fsprogs: the ext4 image of the read-or-written test
        # scripts/check-reproducible.sh: diffoscope shows how two builds differ.
        packages+=("${package_tools[@]}" diffoscope-minimal) ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if ! command -v sudo >/dev/null; then
            echo "install-deps.sh: missing ${missing[*]}; install them as root (there is no sudo here):" >&2
            echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
            exit 1
        fi
        echo "install-deps.sh: installing ${missing[*]} with sudo" >&2
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
