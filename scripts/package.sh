#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, configures a Release build of the programs for
# the /usr prefix (the polkit action and the module path are fixed for it at configure time), and runs
# cpack. The package lands in build-package/.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
BUILD_DIR="${CORVANE_PACKAGE_BUILD_DIR:-$ROOT/build-package}"
install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
build_project -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$BUILD_DIR"/corvane_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
package=$(ls "$BUILD_DIR"/corvane_*.deb)
echo "built $package"
echo "install it with: sudo apt-get install $package"
