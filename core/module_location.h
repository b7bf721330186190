// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace corvane {

// Where a program looks for one of its modules (the window, the downloader), in order: the installed
// place, given as a path relative to the executable's folder, then beside the executable (the build tree).
std::vector<std::filesystem::path> module_candidates(const std::filesystem::path& executable,
                                                            std::string_view relative_module_dir,
                                                            std::string_view module_file_name);

// The first candidate that exists, or the installed place when none does (so the load error names it).
std::filesystem::path find_module(const std::filesystem::path& executable, std::string_view relative_module_dir,
                                         std::string_view module_file_name);

}  // namespace corvane
