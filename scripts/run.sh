#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sets up what is missing, builds the program alone (no tests, no benchmarks) and starts the window.
# It has its own build folder, so it never rebuilds what the test command built, nor the reverse.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
BUILD_DIR="${CORVANE_RUN_BUILD_DIR:-$ROOT/build-run}"
install_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}"
build_project -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF
exec "$BUILD_DIR/bin/corvane" "$@"
