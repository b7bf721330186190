// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane::cli {

// What scripts see: 0 done, 1 failure (one line on standard error), 2 usage, 3 conflict refused.
enum ExitStatus : int {
    EXIT_DONE = 0,
    EXIT_FAILED = 1,
    EXIT_USAGE = 2,
    EXIT_CONFLICT = 3,
};

}  // namespace corvane::cli
