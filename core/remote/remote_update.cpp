// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/remote/remote_update.h"

#include "core/remote/remote_profile.h"

namespace corvane {

bool apply_fetch_outcome(Profile& p, const FetchOutcome& outcome, std::int64_t now)
{
    std::optional<RemoteSource> source = remote_source(p);
    // An outcome with an empty url skips the stale test and is applied to whatever URL the profile
    // has now.
    if (!source || (!outcome.url.empty() && outcome.url != source->url))
        return false;
    source->last_attempt = now;
    source->last_result = outcome.message;
    bool changed = false;
    switch (outcome.kind) {
    case FetchOutcome::Kind::Updated:
        // Comparing first means a download with identical text still renews the validators and the
        // success time, yet returns false.
        changed = profile_content(p) != outcome.content;
        if (changed)
            set_profile_content(p, outcome.content);
        source->etag = outcome.etag;
        source->last_modified = outcome.last_modified;
        source->dropped_lines = outcome.dropped_lines;
        source->last_success = now;
        source->failures = 0;
        break;
    case FetchOutcome::Kind::Unchanged:
        source->last_success = now;
        source->failures = 0;
        break;
    case FetchOutcome::Kind::Refused:
    case FetchOutcome::Kind::Failed:
        // Neither last_success nor the validators are touched here; next_refresh_due turns this
        // count into a longer wait.
        ++source->failures;
        break;
    }
    // The edits above went to a separate RemoteSource, so nothing about the attempt reaches the
    // record until this call.
    set_remote_source(p, *source);
    return changed;
}

}  // namespace corvane
