#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Starts the real window with accessibility on, under a virtual display and a private session bus
# with its own accessibility bus, and reads it as a screen reader does (atspi_check.py). Everything
# runs in a private mount namespace with a throw-away HOME, /tmp and /etc/hosts. Needs root.
# Usage: atspi_check.sh CORVANE_BINARY CHECK_SCRIPT
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    echo "atspi_check: needs root for a private mount namespace" >&2
    exit 1
fi
exec unshare -m --propagation private bash -euo pipefail -c '
    corvane="$1"; check="$2"
    mount -t tmpfs tmpfs /tmp
    home=$(mktemp -d)
    mkdir -p "$home/.local/share/Corvane"
    cat >"$home/.local/share/Corvane/data.json" <<JSON
{"profiles": [
  {"id": "id-dev", "name": "Dev", "content": "10.0.0.2 dev.test\n", "checked": false},
  {"id": "id-prod", "name": "Prod", "content": "10.0.0.3 prod.test\n", "checked": true}
]}
JSON
    hosts=$(mktemp)
    printf "127.0.0.1 localhost\n" >"$hosts"
    mount --bind "$hosts" /etc/hosts

    exec 3>/tmp/display
    Xvfb -displayfd 3 -screen 0 900x600x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.1; done
    display=":$(cat /tmp/display)"

    status=0
    runtime=$(mktemp -d)
    HOME="$home" XDG_DATA_HOME= XDG_RUNTIME_DIR="$runtime" DISPLAY="$display" dbus-run-session -- bash -c "
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        bus=\$!
        sleep 1
        QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \"$corvane\" >/tmp/window.log 2>&1 &
        window=\$!
        status=0
        /usr/bin/python3 \"$check\" /etc/hosts || status=\$?
        pkill -TERM -P \$window 2>/dev/null || true
        kill \$window \$bus 2>/dev/null || true
        wait 2>/dev/null || true
        exit \$status
    " || status=$?
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    exit $status
' atspi_check "$1" "$2"
