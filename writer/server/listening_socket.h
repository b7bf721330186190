// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "writer/protocol/unique_fd.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::writer {

// The helper's listening socket and the identity of the file that names it.
struct ListeningSocket {
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> notes;  // what was found in the way and moved aside
};

// Creates a socket listening (backlog 1) at socket_path, owned by owner with mode 0600 from the
// moment it has any name, and moved onto socket_path last, replacing whatever stood there; a folder
// standing there (which a rename cannot replace) is moved aside into the helper's private folder,
// never entered or deleted. The path lies in a directory every local user can write to, so nothing is
// ever created or changed through a name that someone else could have prepared.
Status create_listening_socket(const std::string& socket_path, uid_t owner, ListeningSocket& listener);

// Removes socket_path if it still names this listener and not a later helper's socket.
void remove_socket_file(const std::string& socket_path, const ListeningSocket& listener);

}  // namespace corvane::writer
