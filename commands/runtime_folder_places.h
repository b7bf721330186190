// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace corvane::ui {

// The folder the session offers for sockets and locks, as the environment names it; empty when it
// names none. Nothing is checked here.
std::string session_runtime_folder();

// The user's cache folder as the platform names it. Nothing is checked here either.
std::string user_cache_folder();

}  // namespace corvane::ui
