// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/apply_remote_refresh.h"

#include "core/remote/remote_profile.h"

namespace corvane::commands {

bool download_succeeded(const FetchOutcome& outcome)
{
    return outcome.kind == FetchOutcome::Kind::Updated || outcome.kind == FetchOutcome::Kind::Unchanged;
}

AppliedRefresh apply_remote_refresh(AppState& state, std::string_view profile_id, std::string_view fetched_url,
                                    const FetchOutcome& outcome, std::int64_t now)
{
    AppliedRefresh applied;
    const Profile* profile = state.find_profile(profile_id);
    // The fate is still its initial Gone here, and the profile name is empty.
    if (profile == nullptr)
        return applied;
    applied.profile_name = std::string(display_name(*profile));
    applied.enabled = profile_checked(*profile);
    const std::optional<RemoteSource> source = remote_source(*profile);
    if (!source) {
        applied.fate = AppliedRefresh::Fate::NotRemote;
        return applied;
    }
    // The profile's address is compared with the one the download was started for, so a list
    // fetched from the old address never lands on a profile that has since been pointed elsewhere.
    if (source->url != fetched_url) {
        applied.fate = AppliedRefresh::Fate::OtherAddress;
        return applied;
    }

    applied.fate = AppliedRefresh::Fate::Applied;
    // find_profile gives a read-only pointer into state.profiles; its distance from the first
    // element is the index needed to change the record.
    const std::size_t index = std::size_t(profile - state.profiles.data());
    // Only a new list can change the text; the conflicts are looked up only when that matters.
    if (applied.enabled && outcome.kind == FetchOutcome::Kind::Updated)
        applied.conflicts_before = conflicts_in_force(state, index);
    // Has to follow the first conflict lookup, which needs the old text. Failed outcomes are
    // passed on too, not just new lists.
    applied.changed = apply_fetch_outcome(state.profiles[index], outcome, now);
    if (applied.changed && applied.enabled)
        applied.conflicts_after = conflicts_in_force(state, index);
    return applied;
}

}  // namespace corvane::commands
