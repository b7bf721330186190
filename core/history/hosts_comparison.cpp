// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/hosts_comparison.h"

#include "core/base/constants.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"

#include <algorithm>

namespace corvane::history {

namespace {

// The marker must be all that is left of the line after trimming. The length test comes first to
// spare shorter lines the trim.
bool is_marker(std::string_view line, std::string_view marker)
{
    return line.size() >= marker.size() && trim(line) == marker;
}

// Room for every line of text: reserved, never touched, it costs nothing, while a vector that grows
// by doubling copies itself into fresh memory, page by page, over and over.
std::size_t lines_in(std::string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Sends each line to own or block, in order. For x, begin, y, end, z, own gets x and z and block
// gets begin, y and end. Without an end marker the block runs to the end of the text.
void split_parts(std::string_view text, std::vector<std::string_view>& own, std::vector<std::string_view>& block)
{
    own.clear();
    block.clear();
    if (text.empty())
        return;
    own.reserve(lines_in(text));
    block.reserve(lines_in(text));
    bool inside = false;
    // Compared by address, not by emptiness, so that blank lines within the text are kept.
    const char* const last_start = text.back() == '\n' ? text.data() + text.size() : nullptr;
    text_scan::for_each_line(text, [&](std::string_view line) {
        if (line.data() == last_start)
            return;  // a final line feed ends the last line, it starts none
        if (!inside && is_marker(line, BEGIN_MARKER))
            inside = true;
        (inside ? block : own).push_back(line);
        // Tested after the line is stored, just as the begin marker is tested before, so both
        // markers land in the block.
        if (inside && is_marker(line, END_MARKER))
            inside = false;
    });
}

// A changed row pairs an old line with a new one and counts once; unchanged rows count nowhere.
void count_rows(DiffSection& section, LineDiffer& differ)
{
    differ.diff(section.old_lines, section.new_lines, section.rows);
    section.added = section.removed = section.changed = 0;
    for (const DiffRow& row : section.rows) {
        section.added += row.kind == DiffRow::Kind::added;
        section.removed += row.kind == DiffRow::Kind::removed;
        section.changed += row.kind == DiffRow::Kind::changed;
    }
}

}  // namespace

std::vector<std::string_view> text_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    if (text.empty())
        return lines;
    lines.reserve(lines_in(text));
    text_scan::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
    // Splitting "a\n" gives "a" and an empty line, which is dropped here; "a\n\n" keeps one blank
    // line.
    if (text.back() == '\n')
        lines.pop_back();
    return lines;
}

HostsComparison compare_hosts_texts(std::string_view old_text, std::string_view new_text)
{
    HostsComparison comparison;
    LineDiffer differ;
    compare_hosts_texts(old_text, new_text, comparison, differ);
    return comparison;
}

void compare_hosts_texts(std::string_view old_text, std::string_view new_text, HostsComparison& into,
                         LineDiffer& differ)
{
    // The rows' positions count within each part, not within the whole text: a line after the
    // block follows directly on the last own line before it.
    split_parts(old_text, into.own_lines.old_lines, into.managed_block.old_lines);
    split_parts(new_text, into.own_lines.new_lines, into.managed_block.new_lines);
    // One differ can serve both parts in turn, since each result is written to its own section.
    count_rows(into.own_lines, differ);
    count_rows(into.managed_block, differ);
}

}  // namespace corvane::history
