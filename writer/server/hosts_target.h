// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "writer/protocol/unique_fd.h"

#include <string>
#include <sys/stat.h>

namespace corvane::writer {

// The file a hosts path finally names, reached without ever following a link that someone other than
// root could change: every folder on the way belongs to root (or to the helper's own user) and is not
// writable by group or others (a sticky shared folder such as /tmp passes only for entries that root
// owns), and every link on the way stands in such a folder and belongs to root.
struct HostsTarget {
    UniqueFd directory;          // the folder holding the file, opened without following links
    std::string directory_path;  // its path, links resolved
    std::string name;            // the file's name in that folder
    bool exists = false;
    struct stat file {};  // the file as found, when it exists

    std::string path() const { return directory_path == "/" ? "/" + name : directory_path + "/" + name; }
};

// Resolves hosts_path component by component. Refuses, with a plain description, a path that leads
// through a folder or link a user could change, a link that points nowhere (it is never replaced by
// a file), and a target that is not a regular file owned by root and writable by root alone. A target
// that does not exist (and is not named by a link) is fine: it is created.
Status resolve_hosts_target(const std::string& hosts_path, HostsTarget& target);

// Whether uid may own what the helper writes through: root, or the helper's own user.
bool trusted_owner(uid_t uid);

}  // namespace corvane::writer
