// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <sys/types.h>

namespace corvane::writer {

// A new Unix-domain stream socket, close-on-exec so no child of the helper or the window inherits it,
// and, where the system sets that per socket, never raising SIGPIPE. Returns the descriptor, or -1
// with errno set.
int open_local_socket();

// Accepts one connection on a listening local socket, close-on-exec before anything can be started
// with it open, and never raising SIGPIPE like the sockets open_local_socket makes. Returns the
// descriptor, or -1 with errno set (EINTR included: retrying is the caller's choice).
int accept_local_connection(int listener_fd);

// The user id of the process at the other end of a connected local socket, as the kernel reports it.
std::optional<uid_t> peer_uid(int socket_fd);

// The flags for send() and sendmsg() that turn a vanished peer into EPIPE instead of SIGPIPE on
// systems that choose this per call; 0 where open_local_socket already chose it for the socket.
extern const int NO_SIGPIPE_SEND_FLAGS;

}  // namespace corvane::writer
