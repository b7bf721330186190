// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view HOSTS_FILE = "/etc/hosts";
inline constexpr std::string_view SOCKET_PATH = "/tmp/corvane_socket";
inline constexpr std::string_view BEGIN_MARKER = "# === BEGIN CORVANE PROFILES ===";
inline constexpr std::string_view END_MARKER = "# === END CORVANE PROFILES ===";
// Start of every disable marker: "# [DisabledBy:" + profile name + "] ".
inline constexpr std::string_view DISABLE_MARKER_PREFIX = "# [DisabledBy:";
inline constexpr std::string_view MANAGED_BLOCK_NOTICE = "# 此区块由 Corvane 自动管理，请勿手动修改";

// The user's home folder: $HOME when set, else the home folder of the account running the process.
std::string home_folder();

// APP_SUPPORT_DIR: "~/Library/Application Support/Corvane" on macOS; on Linux the XDG data home
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share) joined with "Corvane".
// "~" is $HOME when set, else the home folder of the account running the process.
std::string app_support_dir();

// The store's name inside the data folder.
inline constexpr std::string_view STORE_FILE_NAME = "data.json";

// DATA_FILE: app_support_dir() joined with "data.json".
std::string data_file();

}  // namespace corvane
