// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_profile.h"
#include "core/remote/remote_update.h"

#include <vector>

namespace corvane::cli {

// Downloads and checks every source at once, through the window's fetcher with its limits, and waits
// for all of them. The outcomes come back in the order of the sources.
std::vector<FetchOutcome> download_now(const std::vector<RemoteSource>& sources);

}  // namespace corvane::cli
