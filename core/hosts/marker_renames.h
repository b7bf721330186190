// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane {

struct MarkerRename {
    std::string old_name;
    std::string new_name;
};

// Moves the disable markers of several profiles to their new names in one pass over a text, however
// many profiles are renamed. A marker in the text belongs to the longest marker, in its current or
// older form, of the names of `profiles` (as they are before the renames) that the text holds
// there, as for a single rename: "# [DisabledBy:a] b] " is never moved by renaming "a" while a
// profile "a] b" exists. Only markers that belong to a renamed name change.
class MarkerRenames {
public:
    MarkerRenames(const std::vector<MarkerRename>& renames, const ProfileList& profiles);

    // The text with the markers moved; true when anything changed.
    bool apply(std::string_view text, std::string& out) const;

private:
    // Each kept by what stands between "# [DisabledBy:" and "] " in a marker of that name.
    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, std::string> new_markers_;
    std::size_t longest_name_ = 0;
};

}  // namespace corvane
