// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

class TextSink;

struct JsonRead {
    nlohmann::ordered_json value;
    std::string error;  // empty when the text was read
    // \u escapes of half a surrogate pair, which UTF-8 cannot hold: each was read as U+FFFD.
    std::size_t replaced_escapes = 0;
};

// Standard JSON plus the bare words NaN, Infinity and -Infinity as numbers. Text that begins with
// a byte-order mark, holds a raw control character inside a string or is not valid UTF-8 is refused.
// A number that the writer would not give back digit for digit (a big integer, a long decimal, an
// exponent, -0, a trailing zero) is held as its original text, a raw number, and written back as is.
JsonRead read_store_json(std::string_view text);

// A raw number is held as a binary value of this subtype; the reader makes no other binary value.
inline constexpr std::uint8_t RAW_NUMBER_SUBTYPE = 0x6E;

bool is_raw_number(const nlohmann::ordered_json& value);
std::string_view raw_number_text(const nlohmann::ordered_json& value);  // "" unless is_raw_number
nlohmann::ordered_json make_raw_number(std::string_view text);

// Appends value in the store's indented layout; `indent` is the nesting level's number of spaces.
void write_store_json(TextSink& out, const nlohmann::ordered_json& value, std::size_t indent);
void write_store_json(std::string& out, const nlohmann::ordered_json& value, std::size_t indent);

}  // namespace corvane
