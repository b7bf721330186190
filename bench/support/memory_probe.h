// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

namespace corvane::bench {

// Resets the kernel's peak-RSS mark of this process, so that a following peak_rss_bytes() sees only
// what happened since.
bool reset_peak_rss();
std::size_t current_rss_bytes();
std::size_t peak_rss_bytes();

}  // namespace corvane::bench
