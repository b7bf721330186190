// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace corvane::cli {

// What the hosts file's history says caused a write from the command line: "Command line: " and
// the arguments as given. Set once per run, before the verb runs.
void set_command_cause(const std::vector<std::string>& args);
const std::string& command_cause();

}  // namespace corvane::cli
