// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The user's preferences, kept beside the profile store in their own small file. A newer Corvane may
// keep more there: members this one does not know are carried along when it writes.
namespace corvane::commands {

inline constexpr std::string_view PREFERENCES_FILE_NAME = "preferences.json";
// A preferences file is a handful of flags; anything larger is not ours.
inline constexpr std::size_t MAX_PREFERENCES_BYTES = 64 * 1024;

struct Preferences {
    // Closing the window hides it; the tray's Quit ends Corvane and its helper.
    bool keep_in_tray = false;
    // The user's autostart entry starts Corvane in the tray at login.
    bool start_at_login = false;
    // The file as read, unknown members included.
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
};

// The preferences file beside the store at store_path.
std::string preferences_path(std::string_view store_path);

struct PreferencesRead {
    Preferences preferences;
    // Why the file could not be used (the defaults are used then); empty when it was read or is absent.
    std::string problem;
};
PreferencesRead read_preferences(const std::string& path);

// Written whole through a temporary file renamed over the old one.
Status write_preferences(const std::string& path, const Preferences& preferences);

// The preference and the autostart entry together: the entry is written (or removed) first, so the
// file never says the entry exists when it could not be written. The entry starts `executable --tray`.
Status set_start_at_login(const std::string& path, Preferences& preferences, bool on, std::string_view executable);
Status set_keep_in_tray(const std::string& path, Preferences& preferences, bool on);

}  // namespace corvane::commands
