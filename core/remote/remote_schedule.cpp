// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/remote/remote_schedule.h"

#include <algorithm>

namespace corvane {

std::optional<std::int64_t> next_refresh_due(const RemoteSource& source)
{
    // An interval of zero means no schedule at all, so this test must come before the
    // never-fetched one, which would otherwise report such a profile as due now.
    const std::int64_t interval = interval_seconds(source.every);
    if (interval <= 0)
        return std::nullopt;
    if (source.last_success == 0 && source.last_attempt == 0)
        return 0;
    if (source.failures <= 0)
        return source.last_success + interval;
    // The exponent stops at 3, which also bounds the shift: with an interval of 3600, one failure
    // waits 3600 seconds, three wait 14400, and four or more wait 28800.
    const int doublings = std::min(source.failures - 1, 3);
    return source.last_attempt + interval * (std::int64_t{1} << doublings);
}

}  // namespace corvane
