#pragma once

#include "line_checks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

// The line checks of a whole text, kept up to date one changed line at a time: the number of errors
// and warnings, and how often each name is given within its part of the text (the base text, or one
// profile of the managed block) for each address family. It keeps a few bytes per line and per name,
// never the text itself, so a 200,000-line block list costs a few megabytes and a keystroke a few
// microseconds.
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
    struct LineRecord {
        std::uint64_t name = 0;   // the key of its only name, or 0
        std::uint32_t more = 0;   // several names: 1 + index into more_names_; else 0
        std::uint16_t errors = 0;
        std::uint8_t warnings = 0;
        std::uint8_t family = 0;  // AddressFamily; none for lines whose names are not counted
    };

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
    std::vector<std::vector<std::uint64_t>> more_names_;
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
