// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/protocol/socket_platform.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::writer {

// SO_NOSIGPIPE is set on every socket instead: there is no MSG_NOSIGNAL here.
const int NO_SIGPIPE_SEND_FLAGS = 0;

namespace {

// No SOCK_CLOEXEC and no accept4 here, so both are set right after the descriptor exists: the helper
// starts the DNS flush commands from this thread, never while a descriptor lacks them.
void set_close_on_exec_and_no_sigpipe(int fd)
{
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
}

}  // namespace

int open_local_socket()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0)
        set_close_on_exec_and_no_sigpipe(fd);
    return fd;
}

int accept_local_connection(int listener_fd)
{
    const int fd = ::accept(listener_fd, nullptr, nullptr);
    if (fd >= 0)
        set_close_on_exec_and_no_sigpipe(fd);
    return fd;
}

std::optional<uid_t> peer_uid(int socket_fd)
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(socket_fd, &uid, &gid) != 0)
        return std::nullopt;
    return uid;
}

}  // namespace corvane::writer
