// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/line_diff.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdint>

namespace corvane::history {

namespace {

// Beyond this many edits the middle is replaced whole: the search keeps one row of (2d + 1)
// positions per step, so memory grows with its square.
constexpr std::ptrdiff_t MAX_EDITS = 2000;

struct Line {
    std::uint64_t hash;
    std::string_view text;
    bool operator==(const Line& other) const { return hash == other.hash && text == other.text; }
};

std::vector<Line> hashed(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to)
{
    std::vector<Line> out;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        out.push_back(Line{XXH3_64bits(lines[i].data(), lines[i].size()), lines[i]});
    return out;
}

enum class Op { same, added, removed };

// The edit script of a and b, or false when it needs more than MAX_EDITS edits.
bool myers(const std::vector<Line>& a, const std::vector<Line>& b, std::vector<Op>& script)
{
    const auto n = static_cast<std::ptrdiff_t>(a.size());
    const auto m = static_cast<std::ptrdiff_t>(b.size());
    const std::ptrdiff_t max = std::min(n + m, MAX_EDITS);
    std::vector<std::vector<std::int32_t>> trace;
    std::vector<std::int32_t> v(static_cast<std::size_t>(2 * max + 3), 0);
    const std::ptrdiff_t offset = max + 1;
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= max && found < 0; ++d) {
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x = (k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset])) ? v[k + 1 + offset]
                                                                                              : v[k - 1 + offset] + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[k + offset] = static_cast<std::int32_t>(x);
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    if (found < 0)
        return false;

    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    script.clear();
    for (std::ptrdiff_t d = found; d > 0; --d) {
        const std::vector<std::int32_t>& previous = trace[static_cast<std::size_t>(d - 1)];
        auto at = [&](std::ptrdiff_t k) { return static_cast<std::ptrdiff_t>(previous[k + d - 1]); };
        const std::ptrdiff_t k = x - y;
        const std::ptrdiff_t previous_k = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const std::ptrdiff_t previous_x = at(previous_k);
        const std::ptrdiff_t previous_y = previous_x - previous_k;
        while (x > previous_x && y > previous_y) {
            script.push_back(Op::same);
            --x;
            --y;
        }
        script.push_back(x == previous_x ? Op::added : Op::removed);
        x = previous_x;
        y = previous_y;
    }
    while (x > 0 && y > 0) {
        script.push_back(Op::same);
        --x;
        --y;
    }
    std::reverse(script.begin(), script.end());
    return true;
}

}  // namespace

std::vector<DiffRow> diff_lines(const std::vector<std::string_view>& old_lines,
                                const std::vector<std::string_view>& new_lines)
{
    std::size_t prefix = 0;
    while (prefix < old_lines.size() && prefix < new_lines.size() && old_lines[prefix] == new_lines[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
           old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix])
        ++suffix;

    const std::vector<Line> a = hashed(old_lines, prefix, old_lines.size() - suffix);
    const std::vector<Line> b = hashed(new_lines, prefix, new_lines.size() - suffix);
    std::vector<Op> script;
    if (!myers(a, b, script)) {
        script.assign(a.size(), Op::removed);
        script.insert(script.end(), b.size(), Op::added);
    }

    std::vector<DiffRow> rows;
    rows.reserve(prefix + suffix + script.size());
    for (std::size_t i = 0; i < prefix; ++i)
        rows.push_back(DiffRow{DiffRow::Kind::same, i, i});
    std::size_t old_at = prefix;
    std::size_t new_at = prefix;
    std::vector<std::size_t> removed;
    std::vector<std::size_t> added;
    // A run of edits: its removed and added lines side by side as changed lines, the rest after them.
    auto flush = [&] {
        const std::size_t paired = std::min(removed.size(), added.size());
        for (std::size_t i = 0; i < paired; ++i)
            rows.push_back(DiffRow{DiffRow::Kind::changed, removed[i], added[i]});
        for (std::size_t i = paired; i < removed.size(); ++i)
            rows.push_back(DiffRow{DiffRow::Kind::removed, removed[i], DiffRow::NONE});
        for (std::size_t i = paired; i < added.size(); ++i)
            rows.push_back(DiffRow{DiffRow::Kind::added, DiffRow::NONE, added[i]});
        removed.clear();
        added.clear();
    };
    for (Op op : script) {
        switch (op) {
        case Op::same:
            flush();
            rows.push_back(DiffRow{DiffRow::Kind::same, old_at++, new_at++});
            break;
        case Op::removed:
            removed.push_back(old_at++);
            break;
        case Op::added:
            added.push_back(new_at++);
            break;
        }
    }
    flush();
    for (std::size_t i = 0; i < suffix; ++i)
        rows.push_back(DiffRow{DiffRow::Kind::same, old_at + i, new_at + i});
    return rows;
}

}  // namespace corvane::history
