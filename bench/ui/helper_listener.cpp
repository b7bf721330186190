// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/ui/helper_listener.h"

#include "writer/protocol/local_socket.h"
#include "writer/protocol/protocol.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace corvane::bench {

namespace {

constexpr int READ_DEADLINE_MS = 60'000;

}  // namespace

HelperListener::HelperListener(std::string socket_path) : socket_path_(std::move(socket_path))
{
    if (const Status created = writer::create_listening_socket(socket_path_, ::getuid(), listener_); !created) {
        problem_ = created.error();
        return;
    }
    if (::listen(listener_.fd.get(), 1) != 0) {
        problem_ = "cannot listen on " + socket_path_;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

HelperListener::~HelperListener()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes the blocked accept; what this connection carries is never looked at.
    writer::UniqueFd wake;
    writer::connect_stream_socket(socket_path_, wake);
    wake.reset();
    thread_.join();
    writer::remove_socket_file(socket_path_, listener_);
}

namespace {

// Reads one framed text to its end, counting its bytes without keeping them: the real helper is
// another process, so a copy held here would be counted as the window's memory. Returns the text's
// size, or nothing for a probe, a stop word or anything cut short.
std::optional<std::size_t> read_and_drop_frame(int fd)
{
    timeval timeout{READ_DEADLINE_MS / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string head;
    char chunk[64 * 1024];
    writer::FrameHeader header;
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return std::nullopt;
        head.append(chunk, std::size_t(got));
        const writer::HeaderScan scan = writer::scan_frame_header(head, header);
        if (scan == writer::HeaderScan::not_a_frame)
            return std::nullopt;
        if (scan == writer::HeaderScan::found)
            break;
    }
    std::size_t left = header.frame_bytes() - std::min(head.size(), header.frame_bytes());
    head = std::string();
    while (left > 0) {
        const ssize_t got = ::recv(fd, chunk, std::min(sizeof chunk, left), 0);
        if (got <= 0)
            return std::nullopt;
        left -= std::size_t(got);
    }
    return header.text_bytes;
}

}  // namespace

void HelperListener::serve()
{
    for (;;) {
        const writer::UniqueFd connection(::accept(listener_.fd.get(), nullptr, nullptr));
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        if (!connection.valid())
            continue;
        const std::optional<std::size_t> text_bytes = read_and_drop_frame(connection.get());
        if (!text_bytes)
            continue;
        // Counted before the answer, which the window waits for.
        {
            const std::lock_guard lock(mutex_);
            ++messages_read_;
            last_message_size_ = *text_bytes;
            message_read_.notify_all();
        }
        writer::send_all(connection.get(), writer::format_answer({writer::Answer::Kind::written, {}}));
    }
}

std::size_t HelperListener::messages_read() const
{
    const std::lock_guard lock(mutex_);
    return messages_read_;
}

std::size_t HelperListener::last_message_size() const
{
    const std::lock_guard lock(mutex_);
    return last_message_size_;
}

bool HelperListener::wait_for_message_after(std::size_t already_read, int timeout_ms) const
{
    std::unique_lock lock(mutex_);
    return message_read_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [&] { return messages_read_ > already_read; });
}

}  // namespace corvane::bench
