#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Saves docs/screenshot.png: the real window with a running helper, on a demo store and hosts file.
# Everything happens in a private mount namespace with a throw-away HOME, /tmp and /etc/hosts, so the
# machine's own files are never touched. Needs root (for the namespace).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "screenshot: needs root for a private mount namespace" >&2
    exit 1
fi
install_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}" imagemagick
build_project

OUT="$ROOT/docs/screenshot.png"
exec unshare -m --propagation private bash -euo pipefail -c '
    root="$1"; build="$2"; out="$3"
    mount -t tmpfs tmpfs /tmp
    home=$(mktemp -d)
    mkdir -p "$home/.local/share/Corvane"
    cp "$root/docs/demo/data.json" "$home/.local/share/Corvane/data.json"
    hosts=$(mktemp)
    cp "$root/docs/demo/hosts" "$hosts"
    mount --bind "$hosts" /etc/hosts

    Xvfb :77 -screen 0 900x600x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X77 ] && break; sleep 0.1; done

    HOME="$home" XDG_DATA_HOME= DISPLAY=:77 QT_QPA_PLATFORM=xcb "$build/bin/corvane" >/dev/null 2>&1 &
    window=$!
    # The window probes the helper every 500 ms; wait until the helper listens, then for a redraw.
    for _ in $(seq 100); do [ -S /tmp/corvane_socket ] && break; sleep 0.1; done
    sleep 2
    DISPLAY=:77 import -window root "$out"
    # Running as root, the window started the helper as its own child.
    pkill -TERM -P "$window" 2>/dev/null || true
    kill "$window" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    echo "saved $out"
' screenshot "$ROOT" "$BUILD_DIR" "$OUT"
