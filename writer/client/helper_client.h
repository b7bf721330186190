// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "writer/protocol/unique_fd.h"

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace corvane::writer {

// Why a hosts text sent to the helper was not written.
struct SendError {
    enum class Kind {
        refused,  // the helper (or the size check before sending) did not write it; description says why
        failed,   // no answer: nobody listens, the wrong listener, a broken connection or the deadline
    };
    Kind kind = Kind::failed;
    // refused: the reason in plain words; failed: "[Errno N] text" for a failed system call, or a plain
    // description.
    std::string description;
};

// A hosts text sent to the helper: written (on disk, DNS caches flushed), or why not.
using SendResult = std::expected<void, SendError>;

// How a connection that did not fail has started.
enum class Connecting {
    connected,    // at once
    in_progress,  // EINPROGRESS: wait for the socket to become writable
    busy,         // EAGAIN: the helper's queue is full; try again after a short while
};

// The window's side of the helper socket, and the one place that speaks its protocol (protocol.h).
// Every call opens, uses and closes its own connection. Anyone can create a socket at the fixed path
// in /tmp, or link it elsewhere, before the helper does, so before connecting the path must name a
// socket (not a link) that belongs to socket_owner (the window's user) with mode 0600, as the helper
// makes it; and after connecting, the kernel must report the listener running as trusted_uid (root
// in the shipped program).
class HelperClient {
public:
    explicit HelperClient(std::string socket_path, uid_t trusted_uid = 0, uid_t socket_owner = ::getuid());

    const std::string& socket_path() const { return socket_path_; }

    // At start: a socket file that nobody answers on is removed; a live one is left. Never waits.
    void clear_stale_socket() const;

    // The checks of the socket path before any connection. Fails with "[Errno 2] ..." when nothing is
    // there, or with a plain description of what is wrong.
    Status check_socket_path() const;

    // Connects and closes without sending. Never waits: a helper too busy to take the connection
    // fails as busy. Fails with "[Errno N] text" when nobody listens, or with a plain description
    // when the path or the listener is not the helper's.
    Status probe() const;

    // Sends the whole text in one framed message and waits, at most deadline in all, for the helper's
    // answer. A text larger than MAX_MESSAGE_BYTES is refused before connecting. For tools that may
    // block (the command-line tool); the window drives HelperExchange from its event loop instead.
    SendResult send_text(std::string_view text, std::chrono::milliseconds deadline) const;

    // Sends the whole framed text and closes without waiting for the answer (the window's close path,
    // when the helper's answer can no longer be shown). Succeeds once every byte is sent.
    Status deliver_text(std::string_view text, std::chrono::milliseconds deadline) const;

    // The stop word, within deadline; failures are ignored.
    void send_stop(std::chrono::milliseconds deadline = std::chrono::milliseconds(2000)) const;

    // Connects without waiting (see connect_stream_socket_nonblocking) after check_socket_path.
    Result<Connecting> start_connect(UniqueFd& connection) const;
    // Checks the listener of a connected socket.
    Status check_listener(int connection_fd) const;

private:
    std::string socket_path_;
    uid_t trusted_uid_;
    uid_t socket_owner_;
};

}  // namespace corvane::writer
