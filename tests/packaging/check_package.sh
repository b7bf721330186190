#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# check_package.sh BUILD PREFIX VERSION : makes the Debian package from the build tree with its CPack
# settings (as scripts/package.sh does from its Release build) and runs lintian --pedantic on it. Any
# tag but lintian's neutral classifications fails: errors, warnings, infos and pedantic notes alike.
# Exits 77 (a skipped test) when a tool is missing or the tree is not built for /usr.
set -uo pipefail
build="$1" prefix="$2" version="$3"

need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "SKIP: $1 is not installed (Debian package $2)"
    exit 77
}
need lintian lintian
need dpkg-shlibdeps dpkg-dev
need file file
if [ "$prefix" != /usr ]; then
    echo "SKIP: this build installs to $prefix; the package installs to /usr (configure with" \
        "-DCMAKE_INSTALL_PREFIX=/usr, as scripts/test.sh does)"
    exit 77
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake") >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    exit 1
}
package=$(ls "$out"/corvane_*.deb)
failed=0

# The newest changelog entry is the version being packaged.
newest=$(dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/doc/corvane/changelog.gz 2>/dev/null | gzip -dc 2>/dev/null | head -n1)
[[ "$newest" == "corvane ($version) "* ]] || {
    echo "FAIL: the changelog starts with '$newest', the package is $version"
    failed=1
}

lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$package" || failed=1
exit "$failed"
