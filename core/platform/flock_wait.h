// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/result.h"

#include <chrono>
#include <string>
#include <string_view>

namespace corvane {

// Takes an exclusive flock on fd, trying again every 10 ms for up to `wait` (none: one try). The
// wait is bounded so that a stuck holder cannot freeze the window. On failure fd stays open for the
// caller to close, and the reason is `held_elsewhere` when another program kept the lock, or the
// system's error naming `path`.
Status wait_for_flock(int fd, std::chrono::milliseconds wait, const std::string& path, std::string_view held_elsewhere);

}  // namespace corvane
