// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/refresh_conflicts.h"
#include "core/hosts/app_state.h"
#include "core/remote/remote_update.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::commands {

// What applying one download to a remote profile came to. The window and corvanectl each say it
// their own way; the rules of what is applied, what changed and what it brought are these.
struct AppliedRefresh {
    enum class Fate {
        Gone,          // the profile was deleted while the download ran
        NotRemote,     // made local meanwhile: left alone
        OtherAddress,  // its address changed meanwhile: what came is another list, left alone
        Applied,       // the outcome is on the profile's record
    };
    Fate fate = Fate::Gone;
    std::string profile_name;
    bool enabled = false;  // switched on when the download came
    bool changed = false;  // its text changed
    // What the profile runs into before and after, known when an enabled profile's text changed.
    ConflictsInForce conflicts_before;
    ConflictsInForce conflicts_after;

    // An enabled profile's text changed: the hosts file must get the new text.
    bool needs_sync() const { return fate == Fate::Applied && changed && enabled; }
    // What the hosts file's history names as the cause of that write.
    std::string cause() const { return "Refreshed " + profile_name; }
};

// A download that brought a good list, new or the same as before; the others keep the last good one.
bool download_succeeded(const FetchOutcome& outcome);

// Applies the outcome of the download of fetched_url to the profile's record at time now (seconds
// since the epoch), if the profile is still a remote one from that address.
AppliedRefresh apply_remote_refresh(AppState& state, std::string_view profile_id, std::string_view fetched_url,
                                    const FetchOutcome& outcome, std::int64_t now);

}  // namespace corvane::commands
