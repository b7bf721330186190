// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::utf8 {

// One decoded character: its code point and its length in bytes. A length of 0 marks a byte
// sequence that is not valid UTF-8 at that position.
struct Decoded {
    char32_t code_point = 0;
    std::size_t length = 0;
};

// The character that starts at `pos`.
Decoded decode_at(std::string_view text, std::size_t pos);

// The character that ends just before `end` (end > 0).
Decoded decode_before(std::string_view text, std::size_t end);

// Offset of the first byte that does not belong to a valid UTF-8 character, or npos.
std::size_t first_invalid_byte(std::string_view text);

void append(std::string& out, char32_t code_point);

}  // namespace corvane::utf8
