// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/server/listening_socket.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::bench {

// Stands in for the root helper: a thread that accepts each connection on the socket path and reads
// it to its end, as the helper does (dropping the bytes: the real helper holds its copy in another
// process), then counts the message. Probes (empty messages) are not counted.
class HelperListener final {
public:
    explicit HelperListener(std::string socket_path);
    ~HelperListener();
    HelperListener(const HelperListener&) = delete;
    HelperListener& operator=(const HelperListener&) = delete;

    // Empty when listening; otherwise why not.
    const std::string& problem() const { return problem_; }

    std::size_t messages_read() const;
    std::size_t last_message_size() const;
    // Waits until more than `already_read` messages have been read to their end; false on time-out.
    bool wait_for_message_after(std::size_t already_read, int timeout_ms) const;

private:
    void serve();

    std::string socket_path_;
    writer::ListeningSocket listener_;
    std::string problem_;
    mutable std::mutex mutex_;
    mutable std::condition_variable message_read_;
    std::size_t messages_read_ = 0;
    std::size_t last_message_size_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace corvane::bench
