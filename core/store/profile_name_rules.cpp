// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/profile_name_rules.h"

#include "core/text/utf8.h"

namespace corvane {

namespace {

bool is_refused(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

// Walks the name one code point at a time and stops at the first refusal. An empty name is
// accepted.
bool is_acceptable_profile_name(std::string_view name)
{
    std::size_t pos = 0;
    while (pos < name.size()) {
        const utf8::Decoded c = utf8::decode_at(name, pos);
        // A length of zero must end the walk, since pos would otherwise never advance.
        if (c.length == 0)
            return false;
        if (is_refused(c.code_point))
            return false;
        pos += c.length;
    }
    return true;
}

}  // namespace corvane
