// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/installed_helper.h"

#include "writer/client/helper_launcher.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace corvane::cli {

namespace {

// Finds the corvane executable in corvanectl's own folder and accepts it only when ownership and
// mode bits leave writing to root. installed_helper_path builds the candidate and passes it to
// check_root_only_path, which tests the file and then each folder above it. The first refusal ends
// the walk, and its text goes into the error.
bool only_root_writes(const struct stat& info)
{
    // Mode 0755 passes and 0775 fails on the group bit. The owner counts too, since an owner can
    // change the mode.
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

Status check_root_only_path(const std::string& path)
{
    char resolved[PATH_MAX];
    // Links are resolved before the walk, so the folders tested are those that hold the target,
    // not those that hold the link.
    if (::realpath(path.c_str(), resolved) == nullptr)
        return failure(errno_description(errno, path));
    std::filesystem::path current(resolved);
    struct stat info {};
    if (::stat(current.c_str(), &info) != 0)
        return failure(errno_description(errno, current.string()));
    if (!S_ISREG(info.st_mode))
        return failure(current.string() + " is not a regular file");
    if (!only_root_writes(info))
        return failure(current.string() + " can be changed by users other than root");
    // For /usr/bin/corvane this tests /usr/bin, /usr and then /, because the condition is checked
    // before each step up.
    while (current.has_parent_path() && current != current.root_path()) {
        current = current.parent_path();
        if (::stat(current.c_str(), &info) != 0)
            return failure(errno_description(errno, current.string()));
        if (!only_root_writes(info))
            return failure("the folder " + current.string() + " can be changed by users other than root");
    }
    return Status{};
}

Status installed_helper_path(std::string& path)
{
    const std::string own = writer::own_executable_path();
    if (own.empty())
        return failure("cannot tell where corvanectl is installed");
    const std::string candidate = (std::filesystem::path(own).parent_path() / "corvane").string();
    if (Status safe = check_root_only_path(candidate); !safe)
        return failure("there is no installed Corvane helper to start (" + safe.error() + ")");
    // Set only on success; after a failure the caller's string is unchanged.
    path = candidate;
    return Status{};
}

}  // namespace corvane::cli
