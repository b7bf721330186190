// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"

#include <string>
#include <vector>

namespace corvane {

struct ProfileMerge {
    ProfileList profiles;
    // Profiles whose content both sides changed: ours stays in place and theirs follows it as a new,
    // disabled profile under this name.
    struct KeptCopy {
        std::string name;       // the profile as we hold it
        std::string copy_name;  // the copy holding their version
    };
    std::vector<KeptCopy> kept_copies;
};

// The name of the copy that keeps the other side's version of a profile both sides changed.
std::string kept_copy_name(std::string_view name);

// Three-way merge of profile lists by id, against `base`, the version both sides started from.
// - A profile added on either side stays; one removed on one side goes when the other side left it
//   as it was in base, and stays (as changed) when the other side changed it.
// - Members are merged one by one: a member changed on one side only takes that change; when both
//   sides changed it differently ours wins, except for "content", where their version is kept as an
//   extra profile (see ProfileMerge::kept_copies), so no text either side wrote is lost.
// - Order: when our order is base's, theirs is kept; otherwise ours is, and profiles only the other
//   side added are placed after the profile that precedes them on that side.
// When ours equals base the result is exactly theirs, and when theirs equals base exactly ours.
ProfileMerge merge_profiles(const ProfileList& base, const ProfileList& ours, const ProfileList& theirs);

}  // namespace corvane
