#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs clang-tidy (the checks in .clang-tidy) over the given source files, or over every product source when
# none are given, with the normal build's compile database: bash scripts/tidy.sh [file.cpp ...]
#
# Debian 12's clang-tidy 16 reads GCC's compile commands, but it calls C++23 "c++2b" and its concepts
# predate what GCC 12's <expected> asks for, so both are told here; the code itself builds with GCC.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages clang-tidy-16
[ -f "$BUILD_DIR/compile_commands.json" ] || build_project -G Ninja

cd "$ROOT"
if [ "$#" -eq 0 ]; then
    mapfile -t files < <(git ls-files 'core/*.cpp' 'writer/*.cpp' 'commands/*.cpp' 'remote/*.cpp' 'ui/*.cpp' \
                                      'cli/*.cpp' main.cpp | grep -v '_macos\.cpp$')
    set -- "${files[@]}"
fi
printf '%s\n' "$@" | xargs -P "$(nproc)" -n 4 clang-tidy-16 -p "$BUILD_DIR" --quiet \
    --extra-arg=-std=c++2b --extra-arg=-Wno-builtin-macro-redefined \
    --extra-arg=-U__cpp_concepts --extra-arg=-D__cpp_concepts=202002L
