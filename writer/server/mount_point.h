// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace corvane::writer {

// Whether something is mounted on this absolute path (a file bind-mounted over the hosts file, as
// containers do). Such a file can be rewritten but never renamed over. False where unknown.
bool is_mount_point(const std::string& absolute_path);

}  // namespace corvane::writer
