#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building (and, with --test, testing) needs,
# skipping those already installed. Run as root or with sudo.
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libicu-dev libgl-dev xdg-utils fonts-dejavu-extra)
packages+=(pkg-config liburing-dev) # the walk sends its stat requests through io_uring
if [[ "${1:-}" == "--test" ]]; then
    packages+=(xvfb xauth clang clang-format clang-tidy libclang-rt-14-dev tzdata
               desktop-file-utils appstream dpkg-dev file btrfs-progs lintian)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
