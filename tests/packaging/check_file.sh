#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# check_file.sh KIND FILE... : runs the standard validator for one kind of desktop file. Exits 77 (a
# skipped test) when the validator is not installed; scripts/test.sh installs them all.
set -uo pipefail
kind="$1"
shift

need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "SKIP: $1 is not installed (Debian package $2)"
    exit 77
}

case "$kind" in
desktop-entry)
    need desktop-file-validate desktop-file-utils
    # Hints are advice; errors and warnings fail.
    output=$(desktop-file-validate "$1" 2>&1)
    status=$?
    echo "$output"
    [ "$status" -eq 0 ] && ! grep -q -e "error:" -e "warning:" <<<"$output"
    ;;
metainfo)
    need appstreamcli appstream
    appstreamcli validate --no-net --pedantic "$1" || exit 1
    # The newest release must be the version being built.
    newest=$(grep -o -m1 '<release version="[^"]*"' "$1" | cut -d'"' -f2)
    [ "$newest" = "$2" ] || { echo "newest release in $1 is '$newest', the project is $2"; exit 1; }
    ;;
polkit-action)
    need xmllint libxml2-utils
    dtd=/usr/share/polkit-1/policyconfig-1.dtd
    [ -f "$dtd" ] || { echo "SKIP: $dtd is missing (Debian package polkitd)"; exit 77; }
    xmllint --noout --nonet --dtdvalid "$dtd" "$1" || exit 1
    path=$(xmllint --xpath 'string(//annotate[@key="org.freedesktop.policykit.exec.path"])' "$1")
    [ "$path" = "$2" ] || { echo "exec.path is '$path', the installed executable is $2"; exit 1; }
    grep -q '<allow_active>auth_admin_keep</allow_active>' "$1" || { echo "allow_active is not auth_admin_keep"; exit 1; }
    ;;
man-pages)
    need groff groff-base
    failed=0
    for page in "$@"; do
        warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 "$page" 2>&1)
        if [ -n "$warnings" ]; then
            echo "$page:"
            echo "$warnings"
            failed=1
        fi
        # Each page points to every other page of the package under SEE ALSO.
        see_also=$(sed -n '/^\.SH "\{0,1\}SEE ALSO/,/^\.SH/p' "$page")
        for other in "$@"; do
            [ "$other" = "$page" ] && continue
            name=$(basename "$other")
            grep -q "^\.BR ${name%.*} (${name##*.})" <<<"$see_also" ||
                { echo "$page: SEE ALSO does not name ${name%.*}(${name##*.})"; failed=1; }
        done
    done
    exit "$failed"
    ;;
*)
    echo "unknown kind: $kind"
    exit 2
    ;;
esac
