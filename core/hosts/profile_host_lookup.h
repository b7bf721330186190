// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/host_lookup.h"
#include "core/store/profile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One line that names a host, with the place the user edits it: the base text (shown in Local
// Hosts) or a profile's own content.
struct ProfileHostLine {
    // What the resolver makes of the line in the composed hosts text; line_number counts in that
    // text. For a line of a disabled profile, which is not in the composed text, it is what the line
    // would be read as on its own, and line_number counts in the profile's content.
    HostLine found;
    bool in_disabled_profile = false;
    std::optional<std::string> profile_id;  // none: the base text
    std::string profile_name;               // display name; empty for the base text
    // From 1: the line of the composed text for the base text (Local Hosts shows the composed text),
    // else the line of the profile's content, before the trimming the composed block does.
    std::size_t source_line = 0;
};

// Every line naming hostname: first those of the hosts text composed from base_system_hosts and the
// enabled profiles, in file order, then those of the disabled profiles, in list order.
std::vector<ProfileHostLine> lookup_host_in_profiles(std::string_view base_system_hosts, const ProfileList& profiles,
                                                     std::string_view hostname);

// The first entry that answers for the name, or nullptr when no line does.
const ProfileHostLine* answering_line(const std::vector<ProfileHostLine>& lines);

}  // namespace corvane
