#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Puts the SPDX licence header at the top of every tracked file that can carry a comment and has none
# yet: GPL-3.0-or-later (see LICENSE), except the AppStream metainfo, whose licence is CC0-1.0 as its
# <metadata_license> says. The header goes after a "#!" or "<?xml" first line. Running it again
# changes nothing. Left alone: LICENSE, packaging/debian/ (Debian's own formats), Markdown, JSON, the
# demo hosts file shown in the screenshot, images and the test certificates.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

HOLDER="2026 The Corvane developers"

# add_header FILE OPEN CLOSE LICENCE [BLANK]: the two SPDX lines, each between OPEN and CLOSE; BLANK=1
# adds an empty line after them when the file goes on with text.
add_header() {
    local file="$1" open="$2" close="$3" licence="$4" blank="${5:-0}"
    sed -n '1,5p' "$file" | grep -c "SPDX-License-Identifier" >/dev/null && return 0
    local first keep=0
    first=$(head -n 1 "$file")
    [[ "$first" == "#!"* || "$first" == "<?xml"* ]] && keep=1
    local tmp
    tmp=$(mktemp "$file.XXXXXX")
    {
        [ "$keep" -eq 1 ] && printf '%s\n' "$first"
        printf '%sSPDX-FileCopyrightText: %s%s\n' "$open" "$HOLDER" "$close"
        printf '%sSPDX-License-Identifier: %s%s\n' "$open" "$licence" "$close"
        local rest
        rest=$(sed -n "$((keep + 1))p" "$file")
        [ "$blank" -eq 1 ] && [ -n "$rest" ] && printf '\n'
        tail -n +"$((keep + 1))" "$file"
    } >"$tmp"
    chmod --reference="$file" "$tmp"
    mv "$tmp" "$file"
}

git ls-files -z | while IFS= read -r -d '' file; do
    case "$file" in
    *.cpp | *.h) add_header "$file" "// " "" GPL-3.0-or-later 1 ;;
    *.sh | .ci/run | CMakeLists.txt | */CMakeLists.txt | *.cmake | *.cmake.in | *.desktop | .gitignore | \
        tests/sanitizer/leak_suppressions.txt)
        add_header "$file" "# " "" GPL-3.0-or-later 1 ;;
    *.1) add_header "$file" '.\" ' "" GPL-3.0-or-later ;;
    *.metainfo.xml.in) add_header "$file" "<!-- " " -->" CC0-1.0 ;;
    *.policy.in | *.svg) add_header "$file" "<!-- " " -->" GPL-3.0-or-later ;;
    esac
done
