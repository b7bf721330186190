// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/profile_switch.h"

#include <string>

namespace corvane {

// Each switch updates the markers in AppState under the profile's name first and only then changes
// the checked flag or erases the record. The index is used unchecked, so it must be below the size
// of state.profiles.
void enable_profile(AppState& state, std::size_t index, const EnableConflicts& accepted)
{
    if (!accepted.empty()) {
        const std::string name(profile_name(state.profiles[index]));
        state.apply_disable_markers(name, accepted);
    }
    set_profile_checked(state.profiles[index], true);
}

void disable_profile(AppState& state, std::size_t index)
{
    // A copy: cleaning up may rewrite the record that holds the name.
    const std::string name(profile_name(state.profiles[index]));
    state.cleanup_markers(name);
    set_profile_checked(state.profiles[index], false);
}

void remove_profile(AppState& state, std::size_t index, bool keep_lines)
{
    if (profile_checked(state.profiles[index])) {
        const std::string name(profile_name(state.profiles[index]));
        state.cleanup_markers(name);
        if (keep_lines)
            state.preserve_deleted_profile_lines(name, profile_content(state.profiles[index]));
    }
    // Erasing moves each later profile down by one, so an index past this one that was taken
    // before the call now names another profile.
    state.profiles.erase(state.profiles.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace corvane
