// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/conflict_list.h"
#include "core/store/profile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Fields after the address, with everything from the first '#' ignored.
std::vector<std::string_view> extract_hostnames(std::string_view line);

// The lines that share a host name with new_content; lines switched off by a marker are skipped.
Conflicts get_conflicts(std::string_view new_content, const std::vector<std::string_view>& existing_lines);

// "# [DisabledBy:" + name + "] ", each carriage return and line feed of the name written as a space
// (as in the block's headers), so a marker always stays on one line.
std::string disable_marker(std::string_view profile_name);

// The markers of the listed profiles' names that are longer than this name's marker and begin with
// it: "# [DisabledBy:a] b] " for "a] b" begins with "# [DisabledBy:a] ", the marker of "a". A line
// or an occurrence that carries one of them belongs to that profile, never to this one. Both forms
// of a marker count, the current one and the older one of a name with a line break, on either side.
std::vector<std::string> longer_markers(std::string_view profile_name, const ProfileList& profiles);

struct ProfileConflicts {
    std::size_t profile_index = 0;  // position in the profile list
    Conflicts conflicts;
};

// Everything that enabling one profile runs into: lines of the base text and of every other
// enabled profile (in list order) that share a host name with it.
struct EnableConflicts {
    Conflicts base;
    std::vector<ProfileConflicts> profiles;
    bool empty() const { return base.empty() && profiles.empty(); }
};

EnableConflicts find_enable_conflicts(std::string_view base_system_hosts, const ProfileList& profiles,
                                      std::size_t enabling_index);

// The dialog message (title "冲突检测"): at most 10 entries, then "... 以及其他 N 项。".
std::string conflict_report(const EnableConflicts& conflicts, const ProfileList& profiles);

// Puts the marker in front of the lines at the conflicts' indexes; nothing else changes.
std::string apply_markers(std::string_view text, std::string_view profile_name, const Conflicts& conflicts);

// Whether the text holds a marker of this profile anywhere: a text that holds none is left as it is
// without being read line by line (a 200,000-line list, when a small profile is switched off).
bool holds_markers(std::string_view text, std::string_view profile_name);

// Lines that begin with the profile's whole marker lose it. Variants (the name followed by anything
// but "] ") are left alone, so disabling Dev never touches lines switched off by Dev2, and so are
// lines that begin with one of `longer` (see longer_markers). A name with a line break also takes
// away the marker that earlier versions wrote with the break in place.
// Returns the text unchanged, byte for byte, when no line carried the marker.
std::string remove_markers(std::string_view text, std::string_view profile_name,
                           const std::vector<std::string>& longer = {});

// Every occurrence of the old marker, anywhere in the text, becomes the new one; occurrences that
// begin one of `longer` stay as they are.
std::string rename_markers(std::string_view text, std::string_view old_name, std::string_view new_name,
                           const std::vector<std::string>& longer = {});

}  // namespace corvane
