// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/hosts_diff.h"

#include "core/text/text_scan.h"

#include <unordered_map>

namespace corvane::cli {

namespace {

// Lines of text, without the empty one after a final line feed.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    text_scan::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
    if (!text.empty() && text.back() == '\n')
        lines.pop_back();
    return lines;
}

// The lines of `from` that `other` does not hold as often, in order.
std::vector<NumberedLine> surplus(const std::vector<std::string_view>& from, const std::vector<std::string_view>& other)
{
    std::unordered_map<std::string_view, std::ptrdiff_t> count;
    count.reserve(other.size());
    for (std::string_view line : other)
        ++count[line];
    std::vector<NumberedLine> result;
    for (std::size_t i = 0; i < from.size(); ++i) {
        auto found = count.find(from[i]);
        if (found != count.end() && found->second > 0)
            --found->second;
        else
            result.push_back({i + 1, std::string(from[i])});
    }
    return result;
}

}  // namespace

HostsDifference compare_hosts(std::string_view composed, std::string_view file)
{
    HostsDifference difference;
    difference.same_text = composed == file;
    if (difference.same_text)
        return difference;
    const std::vector<std::string_view> composed_lines = lines_of(composed);
    const std::vector<std::string_view> file_lines = lines_of(file);
    difference.missing = surplus(composed_lines, file_lines);
    difference.unexpected = surplus(file_lines, composed_lines);
    return difference;
}

}  // namespace corvane::cli
