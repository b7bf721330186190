// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/text/text_source.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::history {

// Hands out given ranges of a text source, read forward: a range inside the part last read costs
// no call, and only a range that spans parts is copied (ranges are pieces, at most MAX_CHUNK).
// Nothing else may read the source while the reader is in use: it keeps the last part's view.
class TextRangeReader {
public:
    explicit TextRangeReader(TextSource& source) : source_(source) {}

    // The bytes [offset, offset + size) in out, valid until the next call; false when the source
    // ends before them.
    bool read(std::size_t offset, std::size_t size, std::string_view& out);

private:
    TextSource& source_;
    std::string_view part_;
    std::size_t part_offset_ = 0;
    std::string joined_;
};

}  // namespace corvane::history
