#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Saves a picture of every dialog, menu and tooltip in docs/ (dialog-*.png, history.png, menu-*.png,
# tray-menu.png, tooltip.png), drawn off screen by the test program that opens them as the window does.
# It runs on a window of its own over a temporary store, hosts file and socket, with a throw-away HOME
# and TMPDIR: nothing of the machine's is read or written. Rerun it after changing the look.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages "${BUILD_PACKAGES[@]}" fonts-noto-color-emoji fonts-noto-cjk fonts-dejavu-core
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target theme_screenshots --parallel "$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/tmp"
HOME="$scratch/home" TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen \
    "$BUILD_DIR/bin/theme_screenshots" "$ROOT/docs"
