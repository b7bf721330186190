// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/line_diff.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvane::history {

namespace {

// Beyond this many edits a stretch without anchors is given as removed and added whole: the search
// keeps one row of (2d + 1) positions per step, so its memory grows with the square.
constexpr std::ptrdiff_t MAX_EDITS = 2000;
// Anchoring goes no deeper than this; below it a stretch is left to the bounded search.
constexpr int MAX_DEPTH = 48;

enum class Op : std::uint8_t { same, added, removed };

using LineId = std::uint32_t;

// Each distinct line once, as a number: the comparisons below compare numbers, never texts. An open
// table of ids by the lines' hashes, sized for every line it may take. Its memory is the caller's.
class LineIds {
public:
    LineIds(std::size_t most, std::vector<LineId>& slots, std::vector<std::uint64_t>& hashes,
            std::vector<const std::string_view*>& lines)
        : slots_(slots), hashes_(hashes), lines_(lines)
    {
        std::size_t size = 16;
        while (size < most * 2)
            size *= 2;
        slots_.assign(size, EMPTY);
        hashes_.clear();
        lines_.clear();
        hashes_.reserve(most);
        lines_.reserve(most);
    }

    void of(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to, std::vector<LineId>& out)
    {
        out.clear();
        out.reserve(to - from);
        for (std::size_t i = from; i < to; ++i)
            out.push_back(id_of(&lines[i]));
    }

    std::size_t count() const { return lines_.size(); }

private:
    static constexpr LineId EMPTY = LineId(-1);

    LineId id_of(const std::string_view* line)
    {
        const std::uint64_t hash = XXH3_64bits(line->data(), line->size());
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = std::size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const LineId id = slots_[slot];
            if (id == EMPTY) {
                slots_[slot] = LineId(lines_.size());
                hashes_.push_back(hash);
                lines_.push_back(line);
                return slots_[slot];
            }
            if (hashes_[id] == hash && *lines_[id] == *line)
                return id;
        }
    }

    std::vector<LineId>& slots_;
    std::vector<std::uint64_t>& hashes_;
    std::vector<const std::string_view*>& lines_;  // each line's first place, in the caller's lists
};

// The same line at a place in a and one in b.
struct Anchor {
    std::uint32_t a;
    std::uint32_t b;
};

struct Span {
    const LineId* lines;
    std::size_t size;
};

}  // namespace

// Everything a diff needs besides its result, kept for the next one: where fresh memory costs more
// than the diff itself, a view that diffs again and again takes it from here.
struct LineDiffer::Work {
    std::vector<LineId> slots;
    std::vector<std::uint64_t> hashes;
    std::vector<const std::string_view*> first_lines;
    std::vector<LineId> a;
    std::vector<LineId> b;
    std::vector<Op> script;
    // Per line number, zero between calls: how often it is found on each side, and where in b.
    std::vector<std::uint32_t> count_a;
    std::vector<std::uint32_t> count_b;
    std::vector<std::uint32_t> at_b;
    // The pairs of unique lines of one stretch, and the run picked of them.
    std::vector<Anchor> pairs;
    std::vector<std::uint32_t> tails;
    std::vector<std::uint32_t> before;
    // The anchors of every stretch under way, the deeper ones after the shallower.
    std::vector<Anchor> anchors;
    std::vector<std::size_t> removed;
    std::vector<std::size_t> added;
};

namespace {

class Differ {
public:
    explicit Differ(LineDiffer::Work& work) : work_(work) {}

    void diff(Span a, Span b, int depth)
    {
        std::size_t start = 0;
        while (start < a.size && start < b.size && a.lines[start] == b.lines[start])
            ++start;
        std::size_t end = 0;
        while (end < a.size - start && end < b.size - start && a.lines[a.size - 1 - end] == b.lines[b.size - 1 - end])
            ++end;
        work_.script.insert(work_.script.end(), start, Op::same);
        middle(Span{a.lines + start, a.size - start - end}, Span{b.lines + start, b.size - start - end}, depth);
        work_.script.insert(work_.script.end(), end, Op::same);
    }

private:
    // a and b share neither their first nor their last line.
    void middle(Span a, Span b, int depth)
    {
        std::vector<Op>& script = work_.script;
        if (a.size == 0 || b.size == 0) {
            script.insert(script.end(), a.size, Op::removed);
            script.insert(script.end(), b.size, Op::added);
            return;
        }
        if (depth < MAX_DEPTH) {
            // This stretch's anchors lie at [first, last) of the stack; deeper calls push theirs
            // after them and take them off again, so the places stay.
            const std::size_t first = work_.anchors.size();
            push_unique_anchors(a, b);
            const std::size_t last = work_.anchors.size();
            if (last != first) {
                std::size_t from_a = 0;
                std::size_t from_b = 0;
                for (std::size_t k = first; k < last; ++k) {
                    const Anchor anchor = work_.anchors[k];
                    diff(Span{a.lines + from_a, anchor.a - from_a}, Span{b.lines + from_b, anchor.b - from_b},
                         depth + 1);
                    script.push_back(Op::same);
                    from_a = anchor.a + 1;
                    from_b = anchor.b + 1;
                }
                diff(Span{a.lines + from_a, a.size - from_a}, Span{b.lines + from_b, b.size - from_b}, depth + 1);
                work_.anchors.resize(first);
                return;
            }
        }
        if (!myers(a, b)) {
            script.insert(script.end(), a.size, Op::removed);
            script.insert(script.end(), b.size, Op::added);
        }
    }

    // The lines found exactly once on each side, as (position in a, position in b), the longest run
    // of them whose positions rise on both sides: they are surely the same line, and cut the rest
    // into stretches diffed on their own. A block list, whose lines are all different, is matched
    // here at once. Pushed on the anchor stack.
    void push_unique_anchors(Span a, Span b)
    {
        std::vector<Anchor>& pairs = work_.pairs;
        for (std::size_t i = 0; i < a.size; ++i)
            ++work_.count_a[a.lines[i]];
        for (std::size_t j = 0; j < b.size; ++j) {
            ++work_.count_b[b.lines[j]];
            work_.at_b[b.lines[j]] = std::uint32_t(j);
        }
        pairs.clear();
        for (std::size_t i = 0; i < a.size; ++i) {
            const LineId id = a.lines[i];
            if (work_.count_a[id] == 1 && work_.count_b[id] == 1)
                pairs.push_back(Anchor{std::uint32_t(i), work_.at_b[id]});
        }
        for (std::size_t i = 0; i < a.size; ++i)
            work_.count_a[a.lines[i]] = 0;
        for (std::size_t j = 0; j < b.size; ++j)
            work_.count_b[b.lines[j]] = 0;
        push_longest_rising();
    }

    // Of the pairs, rising in a, the longest subsequence rising in b too (patience sorting).
    void push_longest_rising()
    {
        constexpr std::uint32_t NO_PAIR = std::uint32_t(-1);
        const std::vector<Anchor>& pairs = work_.pairs;
        std::vector<std::uint32_t>& tails = work_.tails;  // index in pairs of the least tail of a run k + 1 long
        std::vector<std::uint32_t>& before = work_.before;
        tails.clear();
        before.assign(pairs.size(), NO_PAIR);
        for (std::uint32_t p = 0; p < pairs.size(); ++p) {
            const auto place = std::lower_bound(tails.begin(), tails.end(), pairs[p].b,
                                                [&](std::uint32_t t, std::uint32_t j) { return pairs[t].b < j; });
            if (place != tails.begin())
                before[p] = *(place - 1);
            if (place == tails.end())
                tails.push_back(p);
            else
                *place = p;
        }
        const std::size_t first = work_.anchors.size();
        work_.anchors.resize(first + tails.size());
        std::uint32_t p = tails.empty() ? NO_PAIR : tails.back();
        for (std::size_t k = tails.size(); k > 0; --k) {
            work_.anchors[first + k - 1] = pairs[p];
            p = before[p];
        }
    }

    // The shortest edit script of a and b (Myers), appended; false, appending nothing, when it
    // needs more than MAX_EDITS edits.
    bool myers(Span a, Span b)
    {
        const auto n = static_cast<std::ptrdiff_t>(a.size);
        const auto m = static_cast<std::ptrdiff_t>(b.size);
        const std::ptrdiff_t max = std::min(n + m, MAX_EDITS);
        std::vector<std::vector<std::ptrdiff_t>> trace;
        std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * max + 3), 0);
        const std::ptrdiff_t offset = max + 1;
        std::ptrdiff_t found = -1;
        for (std::ptrdiff_t d = 0; d <= max && found < 0; ++d) {
            for (std::ptrdiff_t k = -d; k <= d; k += 2) {
                std::ptrdiff_t x = (k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset]))
                                       ? v[k + 1 + offset]
                                       : v[k - 1 + offset] + 1;
                std::ptrdiff_t y = x - k;
                while (x < n && y < m && a.lines[x] == b.lines[y]) {
                    ++x;
                    ++y;
                }
                v[k + offset] = x;
                if (x >= n && y >= m) {
                    found = d;
                    break;
                }
            }
            trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        }
        if (found < 0)
            return false;

        std::vector<Op> reversed;
        std::ptrdiff_t x = n;
        std::ptrdiff_t y = m;
        for (std::ptrdiff_t d = found; d > 0; --d) {
            const std::vector<std::ptrdiff_t>& previous = trace[static_cast<std::size_t>(d - 1)];
            auto at = [&](std::ptrdiff_t k) { return previous[static_cast<std::size_t>(k + d - 1)]; };
            const std::ptrdiff_t k = x - y;
            const std::ptrdiff_t previous_k = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
            const std::ptrdiff_t previous_x = at(previous_k);
            const std::ptrdiff_t previous_y = previous_x - previous_k;
            while (x > previous_x && y > previous_y) {
                reversed.push_back(Op::same);
                --x;
                --y;
            }
            reversed.push_back(x == previous_x ? Op::added : Op::removed);
            x = previous_x;
            y = previous_y;
        }
        while (x > 0 && y > 0) {
            reversed.push_back(Op::same);
            --x;
            --y;
        }
        work_.script.insert(work_.script.end(), reversed.rbegin(), reversed.rend());
        return true;
    }

    LineDiffer::Work& work_;
};

}  // namespace

LineDiffer::LineDiffer() : work_(std::make_unique<Work>()) {}
LineDiffer::~LineDiffer() = default;
LineDiffer::LineDiffer(LineDiffer&&) noexcept = default;
LineDiffer& LineDiffer::operator=(LineDiffer&&) noexcept = default;

void LineDiffer::diff(const std::vector<std::string_view>& old_lines, const std::vector<std::string_view>& new_lines,
                      std::vector<DiffRow>& rows)
{
    rows.clear();
    std::size_t prefix = 0;
    while (prefix < old_lines.size() && prefix < new_lines.size() && old_lines[prefix] == new_lines[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
           old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix])
        ++suffix;

    Work& work = *work_;
    LineIds ids((old_lines.size() - prefix - suffix) + (new_lines.size() - prefix - suffix), work.slots, work.hashes,
                work.first_lines);
    ids.of(old_lines, prefix, old_lines.size() - suffix, work.a);
    ids.of(new_lines, prefix, new_lines.size() - suffix, work.b);
    work.count_a.assign(ids.count(), 0);
    work.count_b.assign(ids.count(), 0);
    work.at_b.assign(ids.count(), 0);
    work.script.clear();
    work.script.reserve(work.a.size() + work.b.size());
    work.anchors.clear();
    work.pairs.reserve(std::min(work.a.size(), work.b.size()));
    Differ(work).diff(Span{work.a.data(), work.a.size()}, Span{work.b.data(), work.b.size()}, 0);

    std::size_t rows_needed = prefix + suffix;
    for (Op op : work.script)
        rows_needed += op == Op::same || op == Op::added;
    rows.reserve(rows_needed + work.a.size());
    for (std::size_t i = 0; i < prefix; ++i)
        rows.push_back(DiffRow{DiffRow::Kind::same, i, i});
    std::size_t old_at = prefix;
    std::size_t new_at = prefix;
    std::vector<std::size_t>& removed = work.removed;
    std::vector<std::size_t>& added = work.added;
    removed.clear();
    added.clear();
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
    for (Op op : work.script) {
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
}

std::vector<DiffRow> diff_lines(const std::vector<std::string_view>& old_lines,
                                const std::vector<std::string_view>& new_lines)
{
    std::vector<DiffRow> rows;
    LineDiffer().diff(old_lines, new_lines, rows);
    return rows;
}

}  // namespace corvane::history
