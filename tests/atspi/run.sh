#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the window under Xvfb with a D-Bus session and the accessibility
# bus, and reads it over AT-SPI (check_tree.py). Usage: run.sh FOLVIK
set -euo pipefail
folvik=$1
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/T"
touch "$work/T/a.txt"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
sleep 1
export DISPLAY=$display QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export XDG_RUNTIME_DIR=$work FOLVIK_TEST_DRIVE="T:$work/T"
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    sleep 1
    gsettings set org.gnome.desktop.interface toolkit-accessibility true >/dev/null 2>&1 || true
    "$0" -platform xcb "$1" 2>"$XDG_RUNTIME_DIR/window.log" &
    window=$!
    /usr/bin/python3 "$2" folvik_under_test
    status=$?
    kill "$window"
    exit "$status"
' "$folvik" "$work/T" "$here/check_tree.py"
