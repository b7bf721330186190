// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/text/huge_page_allocator.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Conflicts;

// The host names one conflicting line shares with the new content, each once, in the line's order.
class ConflictNames final {
public:
    class iterator final {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        iterator() = default;
        std::string_view operator*() const;
        iterator& operator++()
        {
            ++position_;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++position_;
            return before;
        }
        bool operator==(const iterator& other) const { return position_ == other.position_; }

    private:
        friend class ConflictNames;
        iterator(const Conflicts* owner, std::size_t position) : owner_(owner), position_(position) {}
        const Conflicts* owner_ = nullptr;
        std::size_t position_ = 0;
    };

    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }
    std::string_view operator[](std::size_t i) const;
    iterator begin() const { return {owner_, begin_}; }
    iterator end() const { return {owner_, end_}; }

private:
    friend class Conflict;
    ConflictNames(const Conflicts* owner, std::size_t begin, std::size_t end) : owner_(owner), begin_(begin), end_(end)
    {}
    const Conflicts* owner_;
    std::size_t begin_;
    std::size_t end_;
};

// One conflicting line of a Conflicts: a view, valid as long as that result exists and is not moved.
class Conflict final {
public:
    std::size_t index() const;      // position in the searched list of lines
    std::string_view line() const;  // the line, unchanged
    ConflictNames names() const;

private:
    friend class Conflicts;
    Conflict(const Conflicts* owner, std::size_t position) : owner_(owner), position_(position) {}
    const Conflicts* owner_;
    std::size_t position_;
};

// The lines that share host names with a profile, in the order searched. The result owns copies of
// the lines: while the question about them is open, a save may replace the texts that were searched.
// All lines sit back to back in one string and every record is a few offsets into it, so a result of
// any length takes a handful of allocations rather than several for each line.
class Conflicts final {
public:
    class iterator final {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Conflict;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Conflict;

        iterator() = default;
        Conflict operator*() const { return (*owner_)[position_]; }
        iterator& operator++()
        {
            ++position_;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++position_;
            return before;
        }
        bool operator==(const iterator& other) const { return position_ == other.position_; }

    private:
        friend class Conflicts;
        iterator(const Conflicts* owner, std::size_t position) : owner_(owner), position_(position) {}
        const Conflicts* owner_ = nullptr;
        std::size_t position_ = 0;
    };

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    Conflict operator[](std::size_t position) const { return {this, position}; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, records_.size()}; }

    class Builder;

private:
    friend class Conflict;
    friend class ConflictNames;

    struct Record {
        std::size_t index;
        std::size_t line_offset;  // the line ends where the next one starts
        std::size_t first_name;   // the names end where the next line's start
    };
    struct NameSpan {
        std::size_t offset;  // in lines_
        std::size_t length;
    };

    std::size_t line_end(std::size_t position) const
    {
        return position + 1 < records_.size() ? records_[position + 1].line_offset : lines_.size();
    }
    std::size_t names_end(std::size_t position) const
    {
        return position + 1 < records_.size() ? records_[position + 1].first_name : names_.size();
    }

    std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>> lines_;
    std::vector<Record, HugePageAllocator<Record>> records_;
    std::vector<NameSpan, HugePageAllocator<NameSpan>> names_;
};

// Collects a result in two steps: the search notes conflicting lines by their index, and finish()
// copies them all into one string of exactly the right size, so no copy is ever moved again.
class Conflicts::Builder final {
public:
    // The searched lines; they must stay unchanged until finish().
    explicit Builder(const std::vector<std::string_view>& lines) : lines_(lines) {}

    // Notes lines[index] with the names it shares, which must be views into that line.
    void add(std::size_t index, const std::vector<std::string_view>& names);
    Conflicts finish();

private:
    const std::vector<std::string_view>& lines_;
    Conflicts result_;
    std::size_t line_bytes_ = 0;
};

inline std::string_view ConflictNames::iterator::operator*() const
{
    const auto& span = owner_->names_[position_];
    return std::string_view(owner_->lines_).substr(span.offset, span.length);
}

inline std::string_view ConflictNames::operator[](std::size_t i) const
{
    return *iterator(owner_, begin_ + i);
}

inline std::size_t Conflict::index() const
{
    return owner_->records_[position_].index;
}

inline std::string_view Conflict::line() const
{
    const std::size_t offset = owner_->records_[position_].line_offset;
    return std::string_view(owner_->lines_).substr(offset, owner_->line_end(position_) - offset);
}

inline ConflictNames Conflict::names() const
{
    return {owner_, owner_->records_[position_].first_name, owner_->names_end(position_)};
}

}  // namespace corvane
