// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/line_diff.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane::history {

// The line diff of one part of two hosts texts.
struct DiffSection {
    std::vector<std::string_view> old_lines;
    std::vector<std::string_view> new_lines;
    std::vector<DiffRow> rows;
    std::size_t added = 0;
    std::size_t removed = 0;
    std::size_t changed = 0;

    bool differs() const { return added + removed + changed != 0; }
};

// Two hosts texts compared in two parts: the user's own lines, and the managed block (from its
// begin marker to its end marker, both included), so an edit in one never shows as a shift in the
// other. The views point into the texts given, which must outlive the result.
struct HostsComparison {
    DiffSection own_lines;
    DiffSection managed_block;
};

HostsComparison compare_hosts_texts(std::string_view old_text, std::string_view new_text);
// The same into a comparison kept from before, whose memory is used again, as the differ's is.
void compare_hosts_texts(std::string_view old_text, std::string_view new_text, HostsComparison& into,
                         LineDiffer& differ);

// The lines of text split at line feeds; a final line feed ends the last line rather than starting
// an empty one. A carriage return stays part of its line.
std::vector<std::string_view> text_lines(std::string_view text);

}  // namespace corvane::history
