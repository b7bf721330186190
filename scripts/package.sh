#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package: installs what is missing, configures a Release build of the programs for
# the /usr prefix (the polkit action and the module path are fixed for it at configure time), and runs
# cpack. The package lands in build-package/.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
BUILD_DIR="${CORVANE_PACKAGE_BUILD_DIR:-$ROOT/build-package}"
install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
# Debian's own build flags with every hardening feature on, over those the build sets itself. They are
# given on each configure, so an older build folder picks them up too. Their -O2 sets the optimisation,
# as in Debian's packages: the Release type adds only NDEBUG, not its -O3.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(cd "$ROOT" && dpkg-buildflags --get CPPFLAGS) $(cd "$ROOT" && dpkg-buildflags --get CXXFLAGS)"
ldflags=$(cd "$ROOT" && dpkg-buildflags --get LDFLAGS)
build_project -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags"
rm -f "$BUILD_DIR"/corvane_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
package=$(ls "$BUILD_DIR"/corvane_*.deb)

# Every file a desktop looks for, at its standard place.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
contents=$(dpkg-deb -c "$package" | awk '{print $NF}')
missing=0
for path in usr/bin/corvane usr/bin/corvanectl "usr/lib/$multiarch/corvane/libcorvane_window.so" \
    "usr/lib/$multiarch/corvane/libcorvane_download.so" \
    usr/share/applications/io.github.corvane.Corvane.desktop \
    usr/share/metainfo/io.github.corvane.Corvane.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/io.github.corvane.Corvane.svg \
    usr/share/polkit-1/actions/io.github.corvane.Corvane.policy usr/share/man/man1/corvane.1.gz usr/share/man/man1/corvanectl.1.gz; do
    grep -qx "\./$path" <<<"$contents" || { echo "package.sh: $path is missing from $package" >&2; missing=1; }
done
for size in "${ICON_SIZES[@]}"; do
    path="usr/share/icons/hicolor/${size}x${size}/apps/io.github.corvane.Corvane.png"
    grep -qx "\./$path" <<<"$contents" || { echo "package.sh: $path is missing from $package" >&2; missing=1; }
done
[ "$missing" -eq 0 ] || exit 1

# The packaging test runs the same check with every level of finding; here errors and warnings stop.
if command -v lintian >/dev/null 2>&1; then
    lintian --pedantic --display-info --fail-on error,warning "$package" ||
        { echo "package.sh: lintian finds faults in $package" >&2; exit 1; }
fi

echo "built $package"
echo "install it with: sudo apt-get install $package"
