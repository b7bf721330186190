// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/client/helper_launcher.h"

#include <string>

namespace corvane::cli {

// Why the helper that pkexec was to start wrote nothing, in corvanectl's words: the window's reading
// of the launcher's end (classify_launcher_exit), worded for a terminal.
std::string launcher_failure_reason(const writer::LauncherExit& exit);

}  // namespace corvane::cli
