// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string_view>

namespace corvane {

// Whether a name typed for a new or renamed profile may be used. A name names the profile in the
// managed block's header and in disable markers, which are single lines of the hosts file: line
// breaks (CR, LF, U+2028, U+2029) and the other control characters (U+0000..U+001F,
// U+007F..U+009F) would split or hide them. Names already in the store are not checked here.
bool is_acceptable_profile_name(std::string_view name);

// What the refusal tells the user.
inline constexpr std::string_view UNACCEPTABLE_NAME_TITLE = "Invalid profile name";
inline constexpr std::string_view UNACCEPTABLE_NAME_MESSAGE =
    "A profile name cannot contain line breaks, tabs or other control characters.\nNothing was changed.";

}  // namespace corvane
