// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// White space: Unicode category Zs or bidirectional class WS, B or S. That is U+0009..U+000D,
// U+001C..U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
// U+200B (zero width space) is not white space.
bool is_white_space(char32_t c);

// Removes white space at both ends of UTF-8 text. Input that is not valid UTF-8 is trimmed as far
// as its valid leading and trailing characters go.
std::string_view trim(std::string_view text);

// Splits on U+000A only: "a\nb\n" gives {"a", "b", ""}; "" gives {""}.
std::vector<std::string_view> split_lines(std::string_view text);

// Joins with one line feed between entries.
std::string join_lines(const std::vector<std::string_view>& lines);

// CRLF and lone CR become LF.
std::string normalize_line_ends(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace corvane
