// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/conflict_list.h"

#include <cassert>
#include <utility>

namespace corvane {

// Builds a conflict result in two passes: add() stores only offsets, counted as if the lines were
// already joined, and finish() then joins the lines in that same order, which makes the offsets
// true.
void Conflicts::Builder::add(std::size_t index, const std::vector<std::string_view>& names)
{
    const std::string_view line = lines_[index];
    result_.records_.push_back({index, line_bytes_, result_.names_.size()});
    for (std::string_view name : names) {
        assert(name.data() >= line.data() && name.data() + name.size() <= line.data() + line.size());
        result_.names_.push_back({line_bytes_ + static_cast<std::size_t>(name.data() - line.data()), name.size()});
    }
    // After lines of 10 and 20 bytes, the next one starts at 30.
    line_bytes_ += line.size();
}

Conflicts Conflicts::Builder::finish()
{
    result_.lines_.reserve(line_bytes_);
    for (const Record& record : result_.records_)
        result_.lines_ += lines_[record.index];
    line_bytes_ = 0;
    return std::exchange(result_, Conflicts());
}

}  // namespace corvane
