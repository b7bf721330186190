// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/module_location.h"

#include <system_error>

namespace corvane {

// Builds the ordered list of paths for a module and picks the first that is a regular file. The
// path beside the executable is added unconditionally, so the list is never empty, and find_module
// relies on that.
std::vector<std::filesystem::path> module_candidates(const std::filesystem::path& executable,
                                                            std::string_view relative_module_dir,
                                                            std::string_view module_file_name)
{
    const std::filesystem::path folder = executable.parent_path();
    std::vector<std::filesystem::path> candidates;
    // Both values would only name the executable's own folder, which is added below. From
    // "/opt/x/bin/app", "../lib" and "m.so" give "/opt/x/lib/m.so".
    if (!relative_module_dir.empty() && relative_module_dir != ".")
        candidates.push_back((folder / relative_module_dir / module_file_name).lexically_normal());
    candidates.push_back(folder / module_file_name);
    return candidates;
}

std::filesystem::path find_module(const std::filesystem::path& executable, std::string_view relative_module_dir,
                                         std::string_view module_file_name)
{
    const std::vector<std::filesystem::path> candidates =
        module_candidates(executable, relative_module_dir, module_file_name);
    for (const std::filesystem::path& candidate : candidates) {
        // With an error_code a failed lookup counts as not found instead of throwing, so the
        // search goes on.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return candidates.front();
}

}  // namespace corvane
