// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace corvane {

// What the first argument asks for. Only the exact first argument counts: "--SERVER", or a switch
// given in second place, opens the window like any other argument.
// tray: the window's program started in the tray with its window hidden (at login).
enum class RunMode { window, tray, server, help, version };

// server_switch is the writer's own switch, which its launcher puts first.
RunMode choose_run_mode(int argc, const char* const* argv, std::string_view server_switch);

// The text `corvane --help` prints.
std::string help_text();

}  // namespace corvane
