#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# check_install.sh BUILD PREFIX APP_ID BINDIR MODULEDIR DATADIR MODULE_RELATIVE_DIR MODULE_SUFFIX [MAN_PAGE...]
# Installs the build tree into a throw-away DESTDIR and checks that every file lands at its standard
# place, that the executable finds the module through its built-in relative path, and that the
# installed executable answers --version and --help without a display or a data folder.
set -euo pipefail
build="$1" prefix="$2" app_id="$3" bindir="$4" moduledir="$5" datadir="$6" module_relative="$7" suffix="$8"
shift 8
man_pages=("$@")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" >"$stage/install.log" 2>&1 || {
    cat "$stage/install.log"
    exit 1
}
root="$stage/root$prefix"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
expect() {
    [ -f "$1" ] || fail "missing ${1#"$stage/root"}"
}

expect "$root/$bindir/corvane"
[ -x "$root/$bindir/corvane" ] || fail "corvane is not executable"
expect "$root/$bindir/corvanectl"
expect "$root/$moduledir/libcorvane_window$suffix"
expect "$root/$moduledir/libcorvane_download$suffix"
# The path the executable tries first must be the place the module was installed to.
[ "$(realpath -m "$root/$bindir/$module_relative")" = "$(realpath -m "$root/$moduledir")" ] ||
    fail "the executable looks for the module in $bindir/$module_relative, it is installed in $moduledir"

expect "$root/$datadir/applications/$app_id.desktop"
expect "$root/$datadir/metainfo/$app_id.metainfo.xml"
expect "$root/$datadir/icons/hicolor/scalable/apps/$app_id.svg"
for size in 16 22 24 32 48 64 128 256 512; do
    png="$root/$datadir/icons/hicolor/${size}x${size}/apps/$app_id.png"
    expect "$png"
    [ -f "$png" ] || continue
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
    height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}, not ${size}x${size}"
done

# polkit reads only this folder, whatever the prefix.
policy="$stage/root/usr/share/polkit-1/actions/$app_id.policy"
expect "$policy"
[ -f "$policy" ] && ! grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$prefix/$bindir/corvane</annotate>" "$policy" &&
    fail "the polkit action does not name $prefix/$bindir/corvane"

for page in "${man_pages[@]}"; do
    expect "$root/$page"
    [ -f "$root/$page" ] && ! gzip -t "$root/$page" && fail "$page is not a valid gzip file"
done

home="$stage/home"
mkdir "$home"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_DATA_HOME HOME="$home" "$root/$bindir/corvane" --version) ||
    fail "the installed corvane --version failed"
[[ "$version" == "corvane "* ]] || fail "the installed corvane --version printed '$version'"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_DATA_HOME HOME="$home" "$root/$bindir/corvane" --help >/dev/null ||
    fail "the installed corvane --help failed"
[ -z "$(ls -A "$home")" ] || fail "--help or --version left files in the home folder"

echo "installed files:"
(cd "$stage/root" && find . -type f -o -type l | sort)
exit "$failed"
