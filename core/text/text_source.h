// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// A text read in pieces, from any offset, so that a reader never needs it whole: a large hosts text
// can be sent and recorded while only its compressed form is kept.
class TextSource {
public:
    virtual ~TextSource() = default;

    virtual std::size_t size() const = 0;
    // Bytes of the text from offset on: at least one while offset < size(), none at the end. The view
    // is valid until the next call.
    virtual std::string_view read_at(std::size_t offset) = 0;
};

// A text held whole elsewhere, read in one piece.
class StringSource final : public TextSource {
public:
    explicit StringSource(std::string_view text) : text_(text) {}

    std::size_t size() const override { return text_.size(); }
    std::string_view read_at(std::size_t offset) override
    {
        return offset < text_.size() ? text_.substr(offset) : std::string_view();
    }

private:
    std::string_view text_;
};

}  // namespace corvane
