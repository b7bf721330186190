// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane::history {

// One row of a line diff. Indexes count from 0; NONE where the row has no line on that side.
struct DiffRow {
    enum class Kind { same, added, removed, changed };
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    Kind kind;
    std::size_t old_line;
    std::size_t new_line;
};

// The shortest edit script between two lists of lines (Myers), with the common start and end taken
// off first. Within a run of edits, removed and added lines are paired up as changed lines. When
// the two differ in more than a few thousand places the middle is given as removed and then added
// whole, so a diff of two unrelated 100,000-line files stays quick.
std::vector<DiffRow> diff_lines(const std::vector<std::string_view>& old_lines,
                                const std::vector<std::string_view>& new_lines);

}  // namespace corvane::history
