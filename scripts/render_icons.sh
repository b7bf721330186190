#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Renders the PNG icons from packaging/icons/io.github.corvane.Corvane.svg. Run it after changing the SVG
# and commit the results: the renders are kept in the tree so that neither the build nor the package
# needs an SVG renderer, and they stay the same whichever renderer version a builder has.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages librsvg2-bin

ICONS="$ROOT/packaging/icons"
for size in "${ICON_SIZES[@]}"; do
    rsvg-convert --width "$size" --height "$size" --output "$ICONS/${size}x${size}.png" \
        "$ICONS/io.github.corvane.Corvane.svg"
done
echo "rendered ${ICON_SIZES[*]} into $ICONS"
