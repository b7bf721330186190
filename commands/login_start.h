// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <string>
#include <string_view>

// Starting Corvane in the tray when the user logs in: the desktop's autostart entry (Linux) or the
// user's launch agent (macOS), which runs `corvane --tray`.
namespace corvane::commands {

inline constexpr std::string_view TRAY_SWITCH = "--tray";

// The folder the session reads at login: $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset
// or relative), or ~/Library/LaunchAgents.
std::string login_start_folder();
std::string login_start_entry_path();
// The entry's text, starting `executable --tray`.
std::string login_start_entry_text(std::string_view executable);

// Writes the entry (making its folder when missing) or removes it; removing an absent entry succeeds.
// A folder that belongs to another user is refused: root keeps the HOME of the user it came from.
Status write_login_start_entry(std::string_view executable);
Status remove_login_start_entry();

}  // namespace corvane::commands
