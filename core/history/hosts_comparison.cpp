// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/hosts_comparison.h"

#include "core/base/constants.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"

namespace corvane::history {

namespace {

bool is_marker(std::string_view line, std::string_view marker)
{
    return line.size() >= marker.size() && trim(line) == marker;
}

void split_parts(std::string_view text, std::vector<std::string_view>& own, std::vector<std::string_view>& block)
{
    bool inside = false;
    for (std::string_view line : text_lines(text)) {
        if (!inside && is_marker(line, BEGIN_MARKER))
            inside = true;
        (inside ? block : own).push_back(line);
        if (inside && is_marker(line, END_MARKER))
            inside = false;
    }
}

DiffSection compare(std::vector<std::string_view> old_lines, std::vector<std::string_view> new_lines)
{
    DiffSection section;
    section.rows = diff_lines(old_lines, new_lines);
    section.old_lines = std::move(old_lines);
    section.new_lines = std::move(new_lines);
    for (const DiffRow& row : section.rows) {
        section.added += row.kind == DiffRow::Kind::added;
        section.removed += row.kind == DiffRow::Kind::removed;
        section.changed += row.kind == DiffRow::Kind::changed;
    }
    return section;
}

}  // namespace

std::vector<std::string_view> text_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    if (text.empty())
        return lines;
    text_scan::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
    if (text.back() == '\n')
        lines.pop_back();
    return lines;
}

HostsComparison compare_hosts_texts(std::string_view old_text, std::string_view new_text)
{
    std::vector<std::string_view> old_own, old_block, new_own, new_block;
    split_parts(old_text, old_own, old_block);
    split_parts(new_text, new_own, new_block);
    HostsComparison comparison;
    comparison.own_lines = compare(std::move(old_own), std::move(new_own));
    comparison.managed_block = compare(std::move(old_block), std::move(new_block));
    return comparison;
}

}  // namespace corvane::history
