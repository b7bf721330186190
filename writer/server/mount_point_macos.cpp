// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/mount_point.h"

#include <sys/mount.h>
#include <sys/param.h>

namespace corvane::writer {

// Asks statfs where the file system holding the path is mounted and compares that with the path as
// text; a failed call gives false.
bool is_mount_point(const std::string& absolute_path)
{
    struct statfs info {};
    if (::statfs(absolute_path.c_str(), &info) != 0)
        return false;
    return absolute_path == info.f_mntonname;
}

}  // namespace corvane::writer
