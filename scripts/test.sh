#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
