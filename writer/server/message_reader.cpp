// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/message_reader.h"

#include "core/platform/huge_page_advice.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace corvane::writer {

namespace {

// Large enough that a multi-megabyte text needs few system calls, small enough to keep one message
// buffer the only sizeable allocation.
constexpr std::size_t READ_CHUNK = 128 * 1024;

// Room for the whole frame once its header is read (its size is checked against the limit first):
// one block, offered for huge pages before anything is written to it. Reserved room that no byte
// reaches costs no memory.
void make_room(std::string& bytes, std::size_t expected)
{
    const std::size_t needed = std::max(bytes.size() + READ_CHUNK, expected + READ_CHUNK);
    if (bytes.capacity() >= bytes.size() + READ_CHUNK)
        return;
    bytes.reserve(needed);
    platform::offer_huge_pages(bytes);
}

}  // namespace

ReadResult read_message(int connection_fd, std::size_t max_bytes, int deadline_ms, std::string& message)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
    ::fcntl(connection_fd, F_SETFL, ::fcntl(connection_fd, F_GETFL) | O_NONBLOCK);

    message.clear();
    FrameHeader header;
    bool have_header = false;
    std::size_t expected = READ_CHUNK;
    for (;;) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return std::unexpected(ReadError{ReadOutcome::timed_out, 0, header});
        pollfd watched{connection_fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(remaining));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(ReadError{ReadOutcome::failed, errno, header});
        }
        if (ready == 0)
            continue;  // the deadline check above ends the wait

        make_room(message, expected);
        ssize_t received = 0;
        int read_error = 0;
        // Straight into the message's room, without filling it with zeros first.
        message.resize_and_overwrite(message.size() + READ_CHUNK, [&](char* data, std::size_t size) {
            const std::size_t old_size = size - READ_CHUNK;
            received = ::read(connection_fd, data + old_size, READ_CHUNK);
            read_error = errno;
            return old_size + static_cast<std::size_t>(std::max<ssize_t>(received, 0));
        });
        if (received == 0)
            return std::unexpected(ReadError{have_header ? ReadOutcome::truncated : ReadOutcome::closed, 0, header});
        if (received < 0) {
            if (read_error == EINTR || read_error == EAGAIN || read_error == EWOULDBLOCK)
                continue;
            return std::unexpected(ReadError{ReadOutcome::failed, read_error, header});
        }
        if (!have_header) {
            switch (scan_frame_header(message, header)) {
            case HeaderScan::found:
                have_header = true;
                if (header.text_bytes > max_bytes)
                    return std::unexpected(ReadError{ReadOutcome::too_large, 0, header});
                expected = header.frame_bytes();
                break;
            case HeaderScan::not_a_frame:
                if (message.size() > STOP_WORD.size())
                    return std::unexpected(ReadError{ReadOutcome::not_a_frame, 0, header});
                break;
            case HeaderScan::need_more:
                break;
            }
        }
        if (have_header && message.size() >= header.frame_bytes())
            return header;
    }
}

}  // namespace corvane::writer
