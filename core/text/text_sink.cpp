// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/text_sink.h"

#include <algorithm>
#include <utility>

namespace corvane {

TextSink::TextSink(std::size_t piece_size, Drain drain)
    : out_(&buffer_), piece_size_(piece_size > 0 ? piece_size : 1), drain_(std::move(drain))
{
    buffer_.reserve(piece_size_);
}

int TextSink::flush()
{
    if (drain_)
        drain_buffer();
    return error_;
}

void TextSink::append_piecewise(std::string_view text)
{
    drain_buffer();
    if (text.size() >= piece_size_) {
        // A long run goes straight from where it is: copying it through the buffer gains nothing.
        drain_piece(text);
        return;
    }
    buffer_.append(text);
}

void TextSink::append_piecewise(std::size_t count, char c)
{
    while (count > 0) {
        if (buffer_.size() >= piece_size_)
            drain_buffer();
        const std::size_t part = std::min(count, piece_size_ - buffer_.size());
        buffer_.append(part, c);
        count -= part;
    }
}

void TextSink::drain_buffer()
{
    if (!buffer_.empty())
        drain_piece(buffer_);
    buffer_.clear();
}

void TextSink::drain_piece(std::string_view piece)
{
    if (error_ == 0)
        error_ = drain_(piece);
}

}  // namespace corvane
