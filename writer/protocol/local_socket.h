// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/protocol/socket_platform.h"
#include "writer/protocol/unique_fd.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace corvane::writer {

// A Unix-domain stream socket, close-on-exec so no child of the helper or the window inherits it,
// and (where the platform offers it) never raising SIGPIPE. Returns 0 or the errno value.
int open_stream_socket(UniqueFd& socket_fd);

// Connects a new socket to path. Returns 0 or the errno value of the failed step.
int connect_stream_socket(const std::string& path, UniqueFd& socket_fd);

// The same on a non-blocking socket, which it leaves non-blocking: never waits. Besides 0 and the
// errno value of a failure it returns EINPROGRESS (wait until writable, then read SO_ERROR) or EAGAIN
// (the listener's queue is full: the listener is alive but busy; try again later).
int connect_stream_socket_nonblocking(const std::string& path, UniqueFd& socket_fd);

// Binds socket_fd to path. Returns 0 or the errno value (ENAMETOOLONG when the path does not fit).
int bind_stream_socket(int socket_fd, const std::string& path);

// Writes every byte, retrying after signals; a vanished peer is reported as EPIPE, never as a signal.
// Returns 0 or the errno value.
int send_all(int socket_fd, std::string_view bytes);

}  // namespace corvane::writer
