// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::commands {

// A group's name heads a section of the tray menu and a mark on the list's rows: kept short enough to
// read there.
inline constexpr std::size_t GROUP_NAME_MAX_CHARACTERS = 64;

// What the window's refusal is titled; the text is the error of checked_group_name.
inline constexpr std::string_view REFUSED_GROUP_NAME_TITLE = "Invalid group name";

// A group name as typed, trimmed; or why it is refused (empty, longer than the limit, a line break or
// another control character, not UTF-8), in words every front end shows as they are.
Result<std::string> checked_group_name(std::string_view answer);

}  // namespace corvane::commands
