// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/profile_ref.h"

#include <string>

namespace corvane::cli {

// Looks for an id through the whole list before comparing any name, so a ref that is one profile's
// id and another's name picks the first.
Status find_profile_index(const ProfileList& profiles, std::string_view ref, std::size_t& index)
{
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (profile_id(profiles[i]) == ref) {
            index = i;
            return Status{};
        }
    }
    std::string ids;
    std::size_t matches = 0;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (profile_name(profiles[i]) != ref)
            continue;
        // index is set at the first match even when a second one follows, so it means nothing to
        // the caller after a failure.
        if (matches++ == 0)
            index = i;
        ids += ids.empty() ? "" : ", ";
        ids += profile_id(profiles[i]);
    }
    if (matches == 1)
        return Status{};
    if (matches == 0)
        return failure("no profile is named '" + std::string(ref) + "' or has that id");
    return failure(std::to_string(matches) + " profiles are named '" + std::string(ref) + "'; name one by its id (" +
                   ids + ")");
}

}  // namespace corvane::cli
