// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_profile.h"

#include <cstdint>
#include <optional>

namespace corvane {

// When the profile should be fetched next, in seconds since the epoch: never fetched (last_success 0 and
// last_attempt 0) = due now; after a success, last_success + interval; after failures, the back-off:
// after k failures in a row, last_attempt + interval * 2^(k-1), at most 8 intervals.
// std::nullopt when the interval is Off (only the Refresh button fetches it then).
std::optional<std::int64_t> next_refresh_due(const RemoteSource& source);

}  // namespace corvane
