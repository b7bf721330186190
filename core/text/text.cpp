// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/text.h"

#include "core/text/text_scan.h"
#include "core/text/utf8.h"

#include <cstdint>
#include <cstring>

namespace corvane {

bool is_white_space(char32_t c)
{
    if (c < 0x80)
        return text_scan::is_ascii_white_space(static_cast<unsigned char>(c));
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Two passes move begin forward and end backward, and the result is a view into the caller's text.
// When all of it is white space, begin reaches the end, the second loop does not run and the view
// is empty.
std::string_view trim(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto byte = static_cast<unsigned char>(text[begin]);
        if (byte < 0x80) {
            if (!text_scan::is_ascii_white_space(byte))
                break;
            ++begin;
            continue;
        }
        const utf8::Decoded c = utf8::decode_at(text, begin);
        // A length of 0 means nothing could be decoded here, so trimming stops and the bytes stay.
        if (c.length == 0 || !is_white_space(c.code_point))
            break;
        begin += c.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const auto byte = static_cast<unsigned char>(text[end - 1]);
        if (byte < 0x80) {
            if (!text_scan::is_ascii_white_space(byte))
                break;
            --end;
            continue;
        }
        const utf8::Decoded c = utf8::decode_before(text, end);
        // The length check keeps end from falling below begin, where end - begin would wrap round.
        if (c.length == 0 || c.length > end - begin || !is_white_space(c.code_point))
            break;
        end -= c.length;
    }
    return text.substr(begin, end - begin);
}

// The entries point into text, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    text_scan::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::string join_lines(const std::vector<std::string_view>& lines)
{
    // One line feed fewer than there are lines; with no lines, size() - 1 would wrap round to a
    // huge reservation. For {"a", "bc"} this is 1 + 1 + 2 = 4.
    std::size_t size = lines.empty() ? 0 : lines.size() - 1;
    for (std::string_view line : lines)
        size += line.size();
    std::string joined;
    joined.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Going by the index, not by whether joined is empty, keeps an empty first line: {"", "a"}
        // gives "\na".
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    return joined;
}

std::string normalize_line_ends(std::string_view text)
{
    std::string normalized;
    // The result is never longer than the input, so one reservation is enough.
    normalized.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        // An empty view may have no data at all, and memchr must never see a null pointer.
        const std::size_t rest = text.size() - start;
        const void* found = rest == 0 ? nullptr : std::memchr(text.data() + start, '\r', rest);
        if (found == nullptr) {
            normalized.append(text.substr(start));
            return normalized;
        }
        const auto cr = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        normalized.append(text.substr(start, cr - start));
        normalized += '\n';
        start = cr + 1;
        // Skips the line feed of a CRLF, which would otherwise count as a second line end. In
        // "a\r\nb\rc" the first CR is at 1 and start moves to 3; the second is at 4 and start
        // moves to 5, giving "a\nb\nc".
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
}

bool is_valid_utf8(std::string_view text)
{
    return utf8::first_invalid_byte(text) == std::string_view::npos;
}

}  // namespace corvane

namespace corvane::utf8 {

// Returns the offset where decoding first fails, or npos when the whole text decodes; empty text
// gives npos.
std::size_t first_invalid_byte(std::string_view text)
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size) {
        // Plain ASCII dominates hosts files and stores: check it eight bytes at a time.
        while (pos + 8 <= size) {
            std::uint64_t block;
            // memcpy because pos may not be aligned for a 64-bit read.
            std::memcpy(&block, text.data() + pos, sizeof block);
            // Tests the top bit of all eight bytes at once, so byte order does not matter. A hit
            // does not tell which byte it was: the code below steps over one character, then the
            // block test is tried again.
            if ((block & 0x8080808080808080ULL) != 0)
                break;
            pos += 8;
        }
        if (pos >= size)
            break;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const utf8::Decoded c = utf8::decode_at(text, pos);
        if (c.length == 0)
            return pos;
        pos += c.length;
    }
    return std::string_view::npos;
}

}  // namespace corvane::utf8
