// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <string>
#include <string_view>

namespace corvane::cli {

// Starts the installed helper through pkexec, waits until it answers, hands it the text, sends the
// stop word and waits for it to end, so no root helper outlives this command. The desktop's
// authentication agent asks for the password when the login session has one; otherwise it is asked on
// the terminal (TerminalAgent). A launcher that ends first is told apart as the window does.
// helper_path must have passed installed_helper_path.
Status sync_through_temporary_helper(const std::string& helper_path, std::string_view text);

}  // namespace corvane::cli
