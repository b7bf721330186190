// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/terminal_agent.h"

namespace corvane::cli {

// macOS asks through osascript's own prompt; there is no polkit to register with.
void TerminalAgent::start(Standing standing)
{
    standing_ = standing;
}

void TerminalAgent::stop() {}

}  // namespace corvane::cli
