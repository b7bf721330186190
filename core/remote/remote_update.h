// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"

#include <cstdint>
#include <string>

namespace corvane {

// What one fetch of a remote profile came to, ready to be applied to the record.
struct FetchOutcome {
    enum class Kind { Updated, Unchanged, Refused, Failed };
    Kind kind = Kind::Failed;
    std::string content;  // Updated only: the checked (in block-list mode: filtered) text
    std::string etag;     // validators to keep (Updated / Unchanged)
    std::string last_modified;
    std::int64_t line_count = 0;     // Updated: host lines kept
    std::int64_t dropped_lines = 0;  // Updated: lines dropped by the block-list rule
    std::string message;             // one user-facing line: why refused or failed, or what came
    // The URL that was fetched. When set and no longer the profile's URL, the outcome is stale (the URL
    // changed while it ran) and apply_fetch_outcome ignores it.
    std::string url;
};

// Applies an outcome at time now (seconds since the epoch): Updated replaces the content and the
// validators, Unchanged keeps both, Refused and Failed keep the last good content and count a failure.
// Always records last_attempt and last_result. Returns true when the profile's content changed.
// A profile that is not remote (made local while the fetch ran), or whose URL is no longer the one
// fetched, is left alone and false returned.
bool apply_fetch_outcome(Profile& p, const FetchOutcome& outcome, std::int64_t now);

}  // namespace corvane
