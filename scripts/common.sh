# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Shared by the set-up scripts: installs missing Debian packages and builds the project.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${CORVANE_BUILD_DIR:-$ROOT/build}"

BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev nlohmann-json3-dev libbenchmark-dev libzstd-dev libxxhash-dev
                libcurl4-openssl-dev)
# What the window needs at run time: the elevation tool (pkexec; polkitd holds polkit itself and the
# pkttyagent that corvanectl asks on a terminal with) and fonts for the emoji and Chinese texts.
RUNTIME_PACKAGES=(pkexec polkitd fonts-noto-color-emoji fonts-noto-cjk fonts-dejavu-core)
# The tests also use a private mount namespace (util-linux) and a virtual display for the screenshot.
TEST_PACKAGES=(util-linux xvfb xauth procps)
# The tray's tests run a private session bus (dbus) and list the virtual display's windows (x11-utils).
TEST_PACKAGES+=(dbus x11-utils)
# The window read over the accessibility bus, as a screen reader reads it (tests/ui/atspi_check.sh).
TEST_PACKAGES+=(python3-pyatspi gir1.2-atspi-2.0 dbus-x11 at-spi2-core)
# The packaging tests validate the desktop entry, the AppStream metainfo, the polkit action and the man page,
# and make the Debian package (dpkg-dev, file) for lintian.
TEST_PACKAGES+=(desktop-file-utils appstream libxml2-utils groff-base dpkg-dev file lintian)
# The Debian package: dpkg-shlibdeps finds the libraries the programs need.
PACKAGE_PACKAGES=(dpkg-dev file)
# The PNG icons rendered from the SVG by scripts/render_icons.sh (packaging/CMakeLists.txt installs them).
ICON_SIZES=(16 22 24 32 48 64 128 256 512)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "Corvane set-up: installing packages needs root or sudo: $*" >&2
        return 1
    fi
}

install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    echo "Corvane set-up: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Extra arguments go to the configure step and win over the defaults.
build_project() {
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

SANITIZE_BUILD_DIR="${CORVANE_SANITIZE_BUILD_DIR:-$ROOT/build-asan}"

# A second build beside the normal one, for the tests under AddressSanitizer and UndefinedBehaviorSanitizer.
build_sanitized() {
    cmake -S "$ROOT" -B "$SANITIZE_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON \
        -DCORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$SANITIZE_BUILD_DIR" --parallel "$(nproc)"
}
