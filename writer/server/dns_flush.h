// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace corvane::writer {

// A program and its arguments. A program without a slash is looked up in the system's own
// directories only, never in the caller's PATH: the helper runs as root.
using CommandLine = std::vector<std::string>;

// The commands that flush this system's DNS caches after the hosts file changed.
std::vector<CommandLine> default_flush_commands();

// Runs each command in turn with its output discarded and waits for it, for at most deadline: then it
// is killed with everything it started. A program this system does not have is skipped; exit
// statuses are ignored.
void run_flush_commands(const std::vector<CommandLine>& commands, std::chrono::milliseconds deadline);

}  // namespace corvane::writer
