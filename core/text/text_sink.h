// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Where a writer puts the text it produces. Either the whole text collects in one string, or it goes
// out in pieces of a bounded size, so a large text is written without ever being held whole.
class TextSink {
public:
    // Takes the next piece; returns 0 or the errno of the failure.
    using Drain = std::function<int(std::string_view piece)>;

    // Everything appended collects in `text`.
    explicit TextSink(std::string& text) : out_(&text) {}
    // Appended text gathers in a buffer of piece_size bytes that goes to drain whenever it is full;
    // a run longer than the buffer goes to drain as it is. After the first failure nothing more is
    // drained, and error() keeps that failure.
    TextSink(std::size_t piece_size, Drain drain);

    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void append(std::string_view text)
    {
        if (drain_ && out_->size() + text.size() > piece_size_) {
            append_piecewise(text);
            return;
        }
        out_->append(text);
    }

    void append(char c)
    {
        if (drain_ && out_->size() >= piece_size_)
            drain_buffer();
        out_->push_back(c);
    }

    void append(std::size_t count, char c)
    {
        if (drain_ && out_->size() + count > piece_size_) {
            append_piecewise(count, c);
            return;
        }
        out_->append(count, c);
    }

    // Hands what is buffered to drain; returns error().
    int flush();
    int error() const { return error_; }

private:
    void append_piecewise(std::string_view text);
    void append_piecewise(std::size_t count, char c);
    void drain_buffer();
    void drain_piece(std::string_view piece);

    std::string buffer_;
    std::string* out_;
    std::size_t piece_size_ = 0;
    Drain drain_;
    int error_ = 0;
};

}  // namespace corvane
