// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/group_name.h"

#include "core/store/profile_name_rules.h"
#include "core/text/text.h"
#include "core/text/utf8.h"

namespace corvane::commands {

namespace {

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        pos += utf8::decode_at(text, pos).length;
    return count;
}

}  // namespace

Result<std::string> checked_group_name(std::string_view answer)
{
    if (utf8::first_invalid_byte(answer) != std::string_view::npos)
        return failure("the group name is not valid UTF-8 text");
    const std::string_view trimmed = trim(answer);
    if (trimmed.empty())
        return failure("the group name is empty");
    // The characters a profile name may not hold would split or hide the menu's and the row's text too.
    if (!is_acceptable_profile_name(trimmed))
        return failure("the group name holds a line break or another control character");
    if (character_count(trimmed) > GROUP_NAME_MAX_CHARACTERS)
        return failure("the group name is longer than " + std::to_string(GROUP_NAME_MAX_CHARACTERS) + " characters");
    return std::string(trimmed);
}

}  // namespace corvane::commands
