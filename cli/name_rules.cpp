// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/name_rules.h"

#include "core/store/profile_name_rules.h"
#include "core/text/text.h"
#include "core/text/utf8.h"

namespace corvane::cli {

// Checks names and content before they are accepted, returning a reason on refusal. A name passes
// the UTF-8 test first, so trimming and the control character rule work on valid text.
Status checked_profile_name(std::string_view answer, std::string& name)
{
    if (utf8::first_invalid_byte(answer) != std::string_view::npos)
        return failure("the profile name is not valid UTF-8 text");
    const std::string_view trimmed = trim(answer);
    // Tested after trimming, so a name of blanks alone is refused too.
    if (trimmed.empty())
        return failure("the profile name is empty");
    // The window's rule, so a name refused there is refused here too.
    if (!is_acceptable_profile_name(trimmed))
        return failure("the profile name holds a line break or another control character");
    // Written only once every check has passed.
    name = std::string(trimmed);
    return Status{};
}

Status check_profile_content(std::string_view content)
{
    // The position goes into the message as returned, with no 1 added.
    if (const std::size_t bad = utf8::first_invalid_byte(content); bad != std::string_view::npos)
        return failure("the content is not valid UTF-8 text (byte " + std::to_string(bad) + ")");
    return Status{};
}

}  // namespace corvane::cli
