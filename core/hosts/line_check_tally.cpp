// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/line_check_tally.h"

#include "core/text/text.h"

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

// Keeps running totals of errors, warnings and repeated names for a text that changes a few lines
// at a time. replace_lines turns every new line into a small record through record_of, takes the
// names of the old lines out of a hash table of counts, splices records and boundaries, then
// counts the new names in. A name's section comes from the boundary list, so a change that could
// move other lines into another section ends in rebuild_counts instead. findings looks names up in
// the same table, which is why its text must match the record at that index.
constexpr std::uint64_t COUNT_MASK = 0xFFFF;
// A mark rather than a count: the real number is then in overflow_, so 65534 is the largest count
// a slot holds itself.
constexpr std::uint32_t COUNT_IN_OVERFLOW = 0xFFFF;
constexpr std::size_t MIN_SLOTS = 64;
constexpr std::uint64_t KEY_MASK = 0xFFFF'FFFF'FFFFull;
// The largest values that the 7-bit and 5-bit fields of LineRecord can hold; raising a cap means
// widening its field too.
constexpr std::size_t MAX_LINE_ERRORS = 127;
constexpr std::size_t MAX_LINE_WARNINGS = 31;

// 48 bits of a name's key, never 0.
std::uint64_t short_key(std::string_view name)
{
    // Cut to the 48 bits of LineRecord::name, where 0 already means that no name is counted.
    const std::uint64_t key = host_name_key(name) & KEY_MASK;
    return key == 0 ? 1 : key;
}

// The 48-bit key of a name in one section for one address family; never 0, which marks a free slot.
std::uint64_t table_key(std::uint64_t name, std::uint8_t family, std::size_t section)
{
    // The family lands above the 48 bits of the name, and the section is spread by an odd
    // multiplier, so the same name gets different input for each section and family.
    std::uint64_t key = name ^ (std::uint64_t(section) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(family) << 58);
    key ^= key >> 31;
    key *= 0xbf58476d1ce4e5b9ull;
    key ^= key >> 29;
    // Keeps the upper 48 bits of the mixed value, which leaves room for the 16-bit count once the
    // key is shifted up in a slot.
    key >>= 16;
    return key == 0 ? 1 : key;
}

// What a name given this many times adds to repeats_: going from 1 to 2 adds 2, as the first
// occurrence becomes a repeat as well, and going from 2 to 3 adds 1.
std::size_t weight(std::uint32_t times)
{
    return times >= 2 ? times : 0;
}

}  // namespace

void LineCheckTally::clear()
{
    *this = LineCheckTally();
}

LineCheckTally::LineRecord LineCheckTally::record_of(std::string_view line, bool& boundary)
{
    LineRecord record;
    boundary = false;
    // A comment as is_section_boundary and the walk see it: after any white space, Unicode's too.
    const std::size_t first = line.find_first_not_of(" \t");
    const bool comment =
        first != std::string_view::npos && (line[first] == '#' || (static_cast<unsigned char>(line[first]) >= 0x80 &&
                                                                   trim(line.substr(first)).starts_with('#')));
    if (comment) {
        boundary = is_section_boundary(line);
        return record;  // a comment line: nothing to check
    }
    // Only a few lines of a large text have more than one name; they keep theirs in more_names_.
    std::vector<std::uint64_t> keys;
    // Counted at full width and capped only when stored, so the bit-fields cannot wrap. A line
    // with 200 errors adds 127, and the same 127 is taken away later.
    std::size_t errors = 0;
    std::size_t warnings = 0;
    const AddressFamily family = walk_line(
        line, [&](const LineFinding& finding) { ++(is_warning(finding.problem) ? warnings : errors); },
        [&](std::size_t start, std::size_t length, AddressFamily address) {
            // A line the resolver skips maps nothing, so its names are not counted.
            if (address != AddressFamily::none)
                keys.push_back(short_key(line.substr(start, length)));
        });
    record.errors = std::min(errors, MAX_LINE_ERRORS);
    record.warnings = std::min(warnings, MAX_LINE_WARNINGS);
    record.family = static_cast<std::uint8_t>(family);
    if (keys.size() == 1) {
        record.name = keys.front();
    } else if (keys.size() > 1) {
        std::uint32_t slot = 0;
        if (!free_more_.empty()) {
            slot = free_more_.back();
            free_more_.pop_back();
            more_names_[slot] = std::move(keys);
        } else {
            slot = std::uint32_t(more_names_.size());
            more_names_.push_back(std::move(keys));
        }
        // The index is stored plus one, so that a listed record never has name 0.
        record.listed = 1;
        record.name = std::uint64_t(slot) + 1;
    }
    return record;
}

void LineCheckTally::release(const LineRecord& record)
{
    if (record.listed == 0)
        return;
    // Only a listed record owns an entry here. The entry stays in place, as erasing it would shift
    // the indexes other records hold; record_of reuses it through free_more_.
    more_names_[record.name - 1] = {};
    free_more_.push_back(std::uint32_t(record.name - 1));
}

std::size_t LineCheckTally::section_of(std::size_t index) const
{
    return std::size_t(std::upper_bound(boundaries_.begin(), boundaries_.end(), index) - boundaries_.begin());
}

// Visits a key once per occurrence, so counting in and counting out stay symmetrical as long as
// the section is the same both times.
template <typename Visit>
void LineCheckTally::for_each_key(const LineRecord& record, std::size_t section, Visit&& visit) const
{
    const auto family = std::uint8_t(record.family);
    if (record.listed == 0) {
        if (record.name != 0)
            visit(table_key(record.name, family, section));
        return;
    }
    for (const std::uint64_t name : more_names_[record.name - 1])
        visit(table_key(name, family, section));
}

std::uint32_t LineCheckTally::times(std::uint64_t key) const
{
    if (slots_.empty())
        return 0;
    // The size is a power of two, so the mask replaces a modulo. The loop needs a free slot to end
    // on, which the fill limit in count provides.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0)
            return 0;
        if ((slot >> 16) == key) {
            const auto in_slot = std::uint32_t(slot & COUNT_MASK);
            return in_slot == COUNT_IN_OVERFLOW ? overflow_.at(key) : in_slot;
        }
    }
}

void LineCheckTally::resize_slots(std::size_t size)
{
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(size, 0);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        // Keys in the old table are distinct, so the first free slot will do. Counts move along
        // inside the slot, and overflow_ is found by key and needs no change.
        std::size_t i = (slot >> 16) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void LineCheckTally::count(std::uint64_t key, int delta)
{
    // Filled up to four fifths: a block list's names cost 10 to 20 bytes each, and a probe still
    // ends after a few slots.
    if ((used_ + 1) * 5 > slots_.size() * 4)
        resize_slots(std::max(MIN_SLOTS, slots_.size() * 2));
    // Taken after a possible resize, since that changes both the mask and the place of each key.
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = key & mask;
    while (slots_[i] != 0 && (slots_[i] >> 16) != key)
        i = (i + 1) & mask;

    std::uint32_t before = 0;
    if (slots_[i] != 0) {
        before = std::uint32_t(slots_[i] & COUNT_MASK);
        if (before == COUNT_IN_OVERFLOW)
            before = overflow_.at(key);
    }
    if (before == 0 && delta < 0)
        return;  // nothing to take away; never happens while records and slots agree
    const std::uint32_t after = delta < 0 ? before - 1 : before + 1;

    if (after == 0) {
        // Backward-shift deletion keeps every probe chain unbroken without tombstones.
        std::size_t hole = i;
        for (std::size_t j = (hole + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
            const std::size_t home = (slots_[j] >> 16) & mask;
            // An entry may fill the hole unless its home lies after the hole and up to j, going
            // round the end. With the hole at 5 and j at 6, home 5 moves and home 6 stays; with 64
            // slots, the hole at 63 and j at 0, home 63 moves.
            const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = 0;
        --used_;
    } else {
        if (before == 0)
            ++used_;
        if (after >= COUNT_IN_OVERFLOW) {
            overflow_[key] = after;
            slots_[i] = (key << 16) | COUNT_IN_OVERFLOW;
        } else {
            // A count that falls from 65535 to 65534 fits into the slot again; for other keys this
            // erases nothing.
            overflow_.erase(key);
            slots_[i] = (key << 16) | after;
        }
    }
    repeats_ = repeats_ - weight(before) + weight(after);
    // Only crossing between one and two occurrences changes which names are marked, so a third one
    // leaves the generation alone.
    if ((before >= 2) != (after >= 2))
        ++repeat_generation_;
}

void LineCheckTally::rebuild_counts()
{
    // Sized for the names there are now, so a table grown for a long text does not outlive it.
    std::size_t names = 0;
    for (const LineRecord& record : lines_)
        names += record.listed != 0 ? more_names_[record.name - 1].size() : record.name != 0 ? 1 : 0;
    // Uses the fill limit of count, so counting below never has to grow the table: 51 names fit
    // into 64 slots (255 <= 256), 52 need 128.
    std::size_t size = MIN_SLOTS;
    while (names * 5 > size * 4)
        size *= 2;
    slots_.assign(size, 0);
    if (lines_.capacity() > 4 * lines_.size() + 1024)
        lines_.shrink_to_fit();
    used_ = 0;
    overflow_.clear();
    repeats_ = 0;
    std::size_t section = 0;
    auto next_boundary = boundaries_.begin();
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        // Walks boundaries and lines in step and gives the section that section_of would, without
        // a binary search per line.
        while (next_boundary != boundaries_.end() && *next_boundary <= index) {
            ++section;
            ++next_boundary;
        }
        for_each_key(lines_[index], section, [&](std::uint64_t key) { count(key, +1); });
    }
    ++repeat_generation_;
}

void LineCheckTally::replace_lines(std::size_t first, std::size_t removed, std::size_t added,
                                   const std::function<std::string_view()>& next_line)
{
    first = std::min(first, lines_.size());
    removed = std::min(removed, lines_.size() - first);

    // The half-open range of boundaries that stand on removed lines. Losing one merges two
    // sections, which changes the keys of lines that stay.
    const auto removed_boundaries_begin = std::lower_bound(boundaries_.begin(), boundaries_.end(), first);
    const auto removed_boundaries_end = std::lower_bound(boundaries_.begin(), boundaries_.end(), first + removed);
    bool recount = removed_boundaries_begin != removed_boundaries_end;

    std::vector<LineRecord> fresh(added);
    std::vector<std::size_t> fresh_boundaries;
    for (std::size_t j = 0; j < added; ++j) {
        bool boundary = false;
        fresh[j] = record_of(next_line(), boundary);
        if (boundary)
            fresh_boundaries.push_back(first + j);
    }
    // A boundary appended after every line moves no line into another section.
    const bool appended = removed == 0 && first == lines_.size();
    recount = recount || (!fresh_boundaries.empty() && !appended);
    // Counting most of the lines out one by one would take longer than counting the rest anew.
    recount = recount || removed > lines_.size() - removed;

    for (std::size_t i = first; i < first + removed; ++i) {
        const LineRecord& record = lines_[i];
        errors_ -= record.errors;
        line_warnings_ -= record.warnings;
        // Runs before the splice, while boundaries_ still gives the section the name was counted
        // under, and before release empties the list of names.
        if (!recount)
            for_each_key(record, section_of(i), [&](std::uint64_t key) { count(key, -1); });
        release(record);
    }

    // Replacing lines one for one, as when typing within a line, leaves the tail where it is.
    if (added == removed) {
        std::copy(fresh.begin(), fresh.end(), lines_.begin() + std::ptrdiff_t(first));
    } else {
        lines_.erase(lines_.begin() + std::ptrdiff_t(first), lines_.begin() + std::ptrdiff_t(first + removed));
        lines_.insert(lines_.begin() + std::ptrdiff_t(first), fresh.begin(), fresh.end());
    }

    std::vector<std::size_t> boundaries(boundaries_.begin(), removed_boundaries_begin);
    boundaries.insert(boundaries.end(), fresh_boundaries.begin(), fresh_boundaries.end());
    // Later boundaries shift with their lines: after 2 lines give way to 5, a boundary at 10 moves
    // to 13. Subtracting first cannot go below zero, as each is at least first + removed.
    for (auto later = removed_boundaries_end; later != boundaries_.end(); ++later)
        boundaries.push_back(*later - removed + added);
    boundaries_ = std::move(boundaries);

    for (std::size_t j = 0; j < added; ++j) {
        errors_ += fresh[j].errors;
        line_warnings_ += fresh[j].warnings;
    }
    if (recount) {
        // Needs the new lines_ and boundaries_ in place, and already counts the fresh lines, so
        // the loop below must not run as well.
        rebuild_counts();
        return;
    }
    for (std::size_t j = 0; j < added; ++j)
        for_each_key(fresh[j], section_of(first + j), [&](std::uint64_t key) { count(key, +1); });
}

std::vector<LineFinding> LineCheckTally::findings(std::size_t index, std::string_view line) const
{
    std::vector<LineFinding> found;
    const bool counted = index < lines_.size() && lines_[index].has_names();
    const auto family = counted ? std::uint8_t(lines_[index].family) : std::uint8_t(0);
    const std::size_t section = counted ? section_of(index) : 0;
    walk_line(
        line, [&](const LineFinding& finding) { found.push_back(finding); },
        [&](std::size_t start, std::size_t length, AddressFamily) {
            // The key must be built just as for_each_key builds it, with the family from the
            // record, or the lookup misses.
            if (counted && times(table_key(short_key(line.substr(start, length)), family, section)) >= 2)
                found.push_back({LineProblem::repeated_host_name, start, length});
        });
    // Stable, so that a name's own problem stays ahead of its repeat mark, which has the same
    // start.
    std::stable_sort(found.begin(), found.end(),
                     [](const LineFinding& a, const LineFinding& b) { return a.start < b.start; });
    return found;
}

}  // namespace corvane
