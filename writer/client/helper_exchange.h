// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/text/text_source.h"
#include "writer/client/helper_client.h"
#include "writer/protocol/unique_fd.h"

#include <memory>
#include <string>
#include <string_view>

namespace corvane::writer {

// One framed text sent to the helper on a non-blocking socket, as a state machine that never blocks:
// the caller calls step() whenever what it last asked for has happened (the socket became writable
// or readable, or a short while passed), from poll() or from an event loop. The caller owns the
// deadline.
class HelperExchange {
public:
    enum class Need {
        nothing,      // done: see result()
        writable,     // call step() when fd() is writable
        readable,     // call step() when fd() is readable
        retry_later,  // the helper's queue is full: call step() again after a short while
    };

    // text must outlive the exchange unless it is moved in (a string or an owned source). The text
    // is read piece by piece as the socket takes it. wait_for_answer false ends the exchange once
    // every byte is sent (a success then means "sent").
    HelperExchange(const HelperClient& client, std::string_view text, bool wait_for_answer = true);
    HelperExchange(const HelperClient& client, std::string&& text, bool wait_for_answer = true);
    HelperExchange(const HelperClient& client, std::unique_ptr<TextSource> text, bool wait_for_answer = true);
    HelperExchange(const HelperExchange&) = delete;
    HelperExchange& operator=(const HelperExchange&) = delete;

    Need step();
    int fd() const { return connection_.get(); }
    bool done() const { return state_ == State::done; }
    const SendResult& result() const { return result_; }
    // Ends an exchange that ran out of time.
    void abandon(std::string description);

private:
    enum class State { start, connecting, sending, reading, done };

    Need start();
    Need send();
    Need read();
    Need finish(SendError::Kind kind, std::string description);
    Need finish_written();
    Need fail_errno(int error);

    const HelperClient& client_;
    std::string owned_text_;
    std::unique_ptr<TextSource> text_;
    bool wait_for_answer_;
    State state_ = State::start;
    UniqueFd connection_;
    std::string header_;
    std::size_t sent_ = 0;  // bytes of header, text and trailer sent so far
    std::string answer_;
    SendResult result_ = std::unexpected(SendError{});
};

// The description of a text larger than the helper takes.
std::string too_large_description(std::size_t text_bytes, std::size_t limit);

}  // namespace corvane::writer
