#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sets up what is missing, builds, and runs every test: in the normal build, then in a build under
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails when either run fails.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# For /usr, like the Debian package, so that the packaging tests check the package's own layout.
build_project -DCMAKE_INSTALL_PREFIX=/usr
failed=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "$@" || failed=1
build_sanitized
ctest --test-dir "$SANITIZE_BUILD_DIR" --output-on-failure --timeout 600 "$@" || failed=1
exit "$failed"
