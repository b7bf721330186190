// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <memory>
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

// A line diff that stays quick on 200,000-line texts. The common start and end are taken off; lines
// found exactly once on each side and in the same order there (the longest such run) are matched at
// once, and the stretches between them are diffed the same way in turn; a stretch without such lines
// gets the shortest edit script (Myers). Within a run of edits, removed and added lines are paired up
// as changed lines. A stretch that differs in more than a few thousand places without any such line
// is given as removed and then added whole, so a diff of two unrelated texts stays quick too. The rows
// always turn the old lines into the new ones.
std::vector<DiffRow> diff_lines(const std::vector<std::string_view>& old_lines,
                                const std::vector<std::string_view>& new_lines);

// diff_lines keeping its work memory from one diff to the next, as rows keeps its own: fresh memory
// can cost more than the diff itself, and a view diffs again at each selection.
class LineDiffer {
public:
    LineDiffer();
    ~LineDiffer();
    LineDiffer(LineDiffer&&) noexcept;
    LineDiffer& operator=(LineDiffer&&) noexcept;

    void diff(const std::vector<std::string_view>& old_lines, const std::vector<std::string_view>& new_lines,
              std::vector<DiffRow>& rows);

    struct Work;

private:
    std::unique_ptr<Work> work_;
};

}  // namespace corvane::history
