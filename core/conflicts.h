#pragma once

#include "conflict_list.h"
#include "profile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Fields after the address, with everything from the first '#' ignored.
std::vector<std::string_view> extract_hostnames(std::string_view line);

// The lines that share a host name with new_content; lines switched off by a marker are skipped.
Conflicts get_conflicts(std::string_view new_content, const std::vector<std::string_view>& existing_lines);

// "# [DisabledBy:" + name + "] "
std::string disable_marker(std::string_view profile_name);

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

// Lines that begin with the profile's whole marker lose it. Variants (the name followed by anything
// but "] ") are left alone, so disabling Dev never touches lines switched off by Dev2.
// Returns the text unchanged, byte for byte, when no line carried the marker.
std::string remove_markers(std::string_view text, std::string_view profile_name);

// Every occurrence of the old marker, anywhere in the text, becomes the new one.
std::string rename_markers(std::string_view text, std::string_view old_name, std::string_view new_name);

}  // namespace corvane
