// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/line_checks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

// The line checks of a whole text, kept up to date one changed line at a time: the number of errors
// and warnings, and how often each name is given within its part of the text (the base text, or one
// profile of the managed block) for each address family. It keeps 8 bytes per line and about as
// much per name, never the text itself, so a 200,000-line block list costs about 4 MB and a
// keystroke a few microseconds.
class LineCheckTally final {
public:
    // Lines [first, first + removed) of the text give way to `added` lines, which next_line hands out
    // in order (each view needs to live only until the next call).
    void replace_lines(std::size_t first, std::size_t removed, std::size_t added,
                       const std::function<std::string_view()>& next_line);
    void clear();

    std::size_t line_count() const { return lines_.size(); }
    std::size_t errors() const { return errors_; }
    std::size_t warnings() const { return line_warnings_ + repeats_; }

    // Changes each time a name starts or stops being repeated somewhere, so a view knows when the
    // marks of lines it shows may have changed.
    std::uint64_t repeat_generation() const { return repeat_generation_; }

    // The findings of one line: those of check_line and its repeated names. `line` is the text of
    // line `index` as given to replace_lines.
    std::vector<LineFinding> findings(std::size_t index, std::string_view line) const;

private:
    // Eight bytes a line: what the line adds to the counts, so that it can be taken out again
    // without its old text.
    struct LineRecord {
        // The 48-bit key of its only name (0: no name counted), or with `listed` 1 + the index of
        // its names in more_names_.
        std::uint64_t name : 48 = 0;
        std::uint64_t errors : 7 = 0;    // capped, as they are added and taken away alike
        std::uint64_t warnings : 5 = 0;  // (underscores; repeats are counted in the table)
        std::uint64_t listed : 1 = 0;
        std::uint64_t family : 2 = 0;  // AddressFamily; none for lines whose names are not counted

        bool has_names() const { return listed != 0 || name != 0; }
    };
    static_assert(sizeof(LineRecord) == 8);

    LineRecord record_of(std::string_view line, bool& boundary);
    void release(const LineRecord& record);
    std::size_t section_of(std::size_t index) const;
    template <typename Visit>
    void for_each_key(const LineRecord& record, std::size_t section, Visit&& visit) const;
    void count(std::uint64_t key, int delta);
    std::uint32_t times(std::uint64_t key) const;
    void rebuild_counts();
    void resize_slots(std::size_t size);

    std::vector<LineRecord> lines_;
    std::vector<std::vector<std::uint64_t>> more_names_;  // the names of lines with several
    std::vector<std::uint32_t> free_more_;
    std::vector<std::size_t> boundaries_;  // indexes of section boundary lines, ascending

    // Open addressing with linear probing: a slot packs 48 bits of the key and a 16-bit count (0 is
    // free). Counts that do not fit live in overflow_.
    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> overflow_;

    std::size_t errors_ = 0;
    std::size_t line_warnings_ = 0;
    std::size_t repeats_ = 0;  // every occurrence of a name given more than once
    std::uint64_t repeat_generation_ = 0;
};

}  // namespace corvane
