// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/utf8.h"

namespace corvane::utf8 {

namespace {

// Converts between UTF-8 bytes and code points, one character at a time. Decoding forward settles
// the length from the lead byte, then checks the bytes behind it and the resulting value. Decoding
// backward only looks for the place where a character may start and leaves the checking to the
// forward decoder, so both directions accept the same sequences.
bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}  // namespace

Decoded decode_at(std::string_view text, std::size_t pos)
{
    // Needs pos < text.size(): the subtraction is unsigned, and the byte at pos is read without a
    // check.
    const std::size_t left = text.size() - pos;
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80)
        return {b0, 1};

    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;  // below this the encoding is overlong
    // 0xC0 and 0xC1 could only begin overlong forms, and lead bytes above 0xF4 only values past
    // 0x10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        code_point = b0 & 0x1F;
        smallest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        code_point = b0 & 0x0F;
        smallest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        code_point = b0 & 0x07;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (left < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(byte))
            return {};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return {};
    return {code_point, length};
}

Decoded decode_before(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    // A character is at most four bytes long: three continuation bytes behind its lead byte.
    while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start])))
        --start;
    const Decoded decoded = decode_at(text, start);
    // The character must reach exactly to end. For 'A' followed by a stray 0x80, the walk stops at
    // 'A', which decodes with length 1 while two bytes were spanned, so the result is invalid.
    if (decoded.length != end - start)
        return {};
    return decoded;
}

void append(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

}  // namespace corvane::utf8
