// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_client.h"

#include "writer/client/helper_exchange.h"
#include "writer/protocol/local_socket.h"
#include "writer/protocol/protocol.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

namespace corvane::writer {

namespace {

using Clock = std::chrono::steady_clock;

// How long to wait before asking again when the helper's queue is full.
constexpr std::chrono::milliseconds RETRY_PAUSE(20);

// The mask keeps the permission, set-id and sticky bits and drops the file type, so at most four
// octal digits remain and fit the buffer: a socket's 0140600 becomes "0600".
std::string octal_mode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Drives an exchange with poll() until it ends or the deadline passes.
SendResult run_exchange(HelperExchange& exchange, std::chrono::milliseconds deadline)
{
    // One end point covers the whole exchange. Each pass works out what is left of it, so many
    // short waits cannot add up to more than the deadline.
    const Clock::time_point end = Clock::now() + deadline;
    for (HelperExchange::Need need = exchange.step(); need != HelperExchange::Need::nothing;) {
        // Rounding up matters: with 0.4 ms left, rounding down would give poll() a timeout of 0
        // and turn the last moment into a busy loop. The check for zero or less also keeps a
        // negative timeout, which means waiting forever, from poll().
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (remaining.count() <= 0) {
            exchange.abandon("the background helper did not answer within " +
                             std::to_string(deadline.count() / 1000.0).substr(0, 4) + " s");
            break;
        }
        if (need == HelperExchange::Need::retry_later) {
            std::this_thread::sleep_for(std::min(RETRY_PAUSE, remaining));
        } else {
            pollfd watched{exchange.fd(), static_cast<short>(need == HelperExchange::Need::writable ? POLLOUT : POLLIN),
                           0};
            // A timeout leaves need as it was and goes round again, where the time left is found
            // to be used up and the exchange is abandoned. step() runs only after poll() reports
            // something.
            if (::poll(&watched, 1, static_cast<int>(remaining.count())) == 0)
                continue;
        }
        need = exchange.step();
    }
    return exchange.result();
}

}  // namespace

HelperClient::HelperClient(std::string socket_path, uid_t trusted_uid, uid_t socket_owner)
    : socket_path_(std::move(socket_path)), trusted_uid_(trusted_uid), socket_owner_(socket_owner)
{}

void HelperClient::clear_stale_socket() const
{
    // lstat() looks at the name itself, so a link whose target is gone still counts as present,
    // and unlink() below would remove the link, not its target.
    struct stat info {};
    if (::lstat(socket_path_.c_str(), &info) != 0)
        return;
    UniqueFd connection;
    const int error = connect_stream_socket_nonblocking(socket_path_, connection);
    // These three results mean that somebody listens: the connection was made, the listener's
    // queue is full, or the connection is still being set up. The file then stays.
    if (error == 0 || error == EAGAIN || error == EINPROGRESS)
        return;
    ::unlink(socket_path_.c_str());
}

Status HelperClient::check_socket_path() const
{
    struct stat info {};
    if (::lstat(socket_path_.c_str(), &info) != 0)
        return failure(errno_description(errno));
    // This can only be seen because lstat() does not follow links; stat() would report the target
    // and the link would pass unnoticed.
    if (S_ISLNK(info.st_mode))
        return failure(socket_path_ + " is a link, not the helper's socket");
    if (!S_ISSOCK(info.st_mode))
        return failure(socket_path_ + " is not a socket");
    if (info.st_uid != socket_owner_)
        return failure("the socket " + socket_path_ + " belongs to user " + std::to_string(info.st_uid) +
                       ", not to user " + std::to_string(socket_owner_));
    // The comparison is exact, set-id and sticky bits included: 0660 fails, and so does 01600.
    if ((info.st_mode & 07777) != 0600)
        return failure("the socket " + socket_path_ + " has mode " + octal_mode(info.st_mode) + ", not 0600");
    return Status{};
}

// Checks the path anew on each call, so a caller that retries after busy repeats the checks too.
// The listener is not checked here: the caller must call check_listener() once connected and
// before it sends anything.
Result<Connecting> HelperClient::start_connect(UniqueFd& connection) const
{
    if (Status checked = check_socket_path(); !checked)
        return std::unexpected(std::move(checked.error()));
    switch (const int error = connect_stream_socket_nonblocking(socket_path_, connection)) {
    case 0:
        return Connecting::connected;
    case EINPROGRESS:
        return Connecting::in_progress;
    case EAGAIN:
        return Connecting::busy;
    default:
        return failure(errno_description(error));
    }
}

Status HelperClient::check_listener(int connection_fd) const
{
    const std::optional<uid_t> listener = peer_uid(connection_fd);
    if (!listener)
        return failure("cannot tell who listens on the socket " + socket_path_);
    if (*listener != trusted_uid_)
        return failure("the socket " + socket_path_ + " belongs to a process of user " + std::to_string(*listener) +
                       ", not the helper");
    return Status{};
}

Status HelperClient::probe() const
{
    UniqueFd connection;
    const Result<Connecting> started = start_connect(connection);
    if (!started)
        return std::unexpected(started.error());
    // A connection still in progress counts as busy too, since finishing it would mean waiting.
    if (*started != Connecting::connected)
        return failure("the background helper is busy");
    return check_listener(connection.get());
}

SendResult HelperClient::send_text(std::string_view text, std::chrono::milliseconds deadline) const
{
    HelperExchange exchange(*this, text);
    return run_exchange(exchange, deadline);
}

// Refusals and failures both come back as a plain description; the kind of error is dropped. The
// false makes the exchange end after the last byte instead of reading an answer.
Status HelperClient::deliver_text(std::string_view text, std::chrono::milliseconds deadline) const
{
    HelperExchange exchange(*this, text, false);
    const SendResult result = run_exchange(exchange, deadline);
    return result ? Status{} : failure(result.error().description);
}

// Does by hand what an exchange does for a text: connect, wait if needed, check the listener, then
// send. Each way of failing simply returns, as the caller is told nothing.
void HelperClient::send_stop(std::chrono::milliseconds deadline) const
{
    const Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        UniqueFd connection;
        const Result<Connecting> started = start_connect(connection);
        if (!started)
            return;
        // A busy result leaves no connection to wait on, so the next pass starts over with a fresh
        // one after the pause.
        if (*started == Connecting::busy) {
            if (Clock::now() >= end)
                return;
            std::this_thread::sleep_for(RETRY_PAUSE);
            continue;
        }
        if (*started == Connecting::in_progress) {
            pollfd watched{connection.get(), POLLOUT, 0};
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            // The test for no time left comes first because a negative timeout would make poll()
            // wait without end.
            if (remaining <= 0 || ::poll(&watched, 1, static_cast<int>(remaining)) <= 0)
                return;
        }
        if (!check_listener(connection.get()))
            return;
        // Twelve bytes always fit the socket's buffer: a non-blocking send takes them at once.
        (void)send_all(connection.get(), STOP_WORD);
        return;
    }
}

}  // namespace corvane::writer
