// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/text/text.h"
#include "core/text/utf8.h"

// Allocation-free building blocks of the text helpers, for the paths that walk whole hosts texts.
namespace corvane::text_scan {

// The white space characters below U+0080 (see is_white_space in text.h).
inline bool is_ascii_white_space(unsigned char c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
}

// Calls visit(line) for every line of text, split at line feeds as split_lines does.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit)
{
    std::size_t start = 0;
    while (true) {
        // An empty view may have no data at all, and memchr must never see a null pointer.
        const std::size_t rest = text.size() - start;
        const void* found = rest == 0 ? nullptr : std::memchr(text.data() + start, '\n', rest);
        if (found == nullptr) {
            visit(text.substr(start));
            return;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

// Length of the white space character at pos, or 0 when the character there is something else.
inline std::size_t white_space_length_at(std::string_view text, std::size_t pos)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80)
        return is_ascii_white_space(byte) ? 1 : 0;
    const utf8::Decoded c = utf8::decode_at(text, pos);
    return (c.length != 0 && is_white_space(c.code_point)) ? c.length : 0;
}

// Calls visit(name) for every host name of the line, without copying anything.
template <typename Visit>
void for_each_hostname(std::string_view line, Visit&& visit)
{
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos)
        line = line.substr(0, hash);
    line = trim(line);

    bool first_field = true;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // After trimming, a field ends at the next white space character and the next one starts
        // after the run of white space that follows.
        std::size_t end = pos;
        while (end < line.size()) {
            const auto byte = static_cast<unsigned char>(line[end]);
            // Printable ASCII, nearly every byte of a hosts line, is never white space.
            if ((byte > 0x20 && byte < 0x80) || white_space_length_at(line, end) == 0)
                ++end;
            else
                break;
        }
        if (!first_field)
            visit(line.substr(pos, end - pos));
        first_field = false;
        pos = end;
        while (pos < line.size()) {
            const std::size_t blank = white_space_length_at(line, pos);
            if (blank == 0)
                break;
            pos += blank;
        }
    }
}

}  // namespace corvane::text_scan
