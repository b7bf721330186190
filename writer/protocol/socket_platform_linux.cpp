// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/protocol/socket_platform.h"

#include <sys/socket.h>

namespace corvane::writer {

// As a send flag it makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
const int NO_SIGPIPE_SEND_FLAGS = MSG_NOSIGNAL;

int open_local_socket()
{
    // Close-on-exec is set in the same call, so no program spawned in between can inherit the
    // descriptor.
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int accept_local_connection(int listener_fd)
{
    return ::accept4(listener_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

std::optional<uid_t> peer_uid(int socket_fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A shorter answer could leave uid at its zeroed value, which is root's, so it counts as no
    // answer.
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace corvane::writer
