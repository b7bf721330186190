#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the Corvane window.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages "${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}"
build_project
exec "$BUILD_DIR/bin/corvane" "$@"
