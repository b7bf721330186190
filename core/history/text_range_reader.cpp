// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/text_range_reader.h"

#include <algorithm>

namespace corvane::history {

bool TextRangeReader::read(std::size_t offset, std::size_t size, std::string_view& out)
{
    if (offset < part_offset_ || offset - part_offset_ >= part_.size()) {
        part_ = source_.read_at(offset);
        part_offset_ = offset;
    }
    const std::string_view here = part_.substr(std::min(offset - part_offset_, part_.size()));
    if (here.size() >= size) {
        out = here.substr(0, size);
        return true;
    }
    // The part is gone with the next call, so what the range holds of it is kept first.
    joined_.assign(here);
    while (joined_.size() < size) {
        part_offset_ = offset + joined_.size();
        part_ = source_.read_at(part_offset_);
        if (part_.empty())
            return false;
        joined_.append(part_.substr(0, size - joined_.size()));
    }
    out = joined_;
    return true;
}

}  // namespace corvane::history
