// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_exchange.h"

#include "writer/protocol/local_socket.h"
#include "writer/protocol/protocol.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace corvane::writer {

namespace {

// An answer line is short; more than this without a line feed is not an answer.
constexpr std::size_t MAX_ANSWER_BYTES = 4096;

// Whole units only, the rest is cut off: 2097152 bytes gives "2 MiB", 1572864 gives "1 MiB" and
// 524288 gives "512 KiB". The exact byte count stands beside it in the message.
std::string mebibytes(std::size_t bytes)
{
    return bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                : std::to_string(bytes / 1024) + " KiB";
}

}  // namespace

std::string too_large_description(std::size_t text_bytes, std::size_t limit)
{
    return "the hosts text is " + std::to_string(text_bytes) + " bytes; the helper takes at most " +
           std::to_string(limit) + " bytes (" + mebibytes(limit) + ")";
}

HelperExchange::HelperExchange(const HelperClient& client, std::string_view text, bool wait_for_answer)
    : HelperExchange(client, std::make_unique<StringSource>(text), wait_for_answer)
{}

// The source must read from owned_text_, not from the parameter, which is gone after the call.
// This relies on owned_text_ being declared before text_ in the class, because members are
// initialised in that order.
HelperExchange::HelperExchange(const HelperClient& client, std::string&& text, bool wait_for_answer)
    : client_(client),
      owned_text_(std::move(text)),
      text_(std::make_unique<StringSource>(owned_text_)),
      wait_for_answer_(wait_for_answer)
{}

// The source must not be null: start() asks for its size straight away.
HelperExchange::HelperExchange(const HelperClient& client, std::unique_ptr<TextSource> text, bool wait_for_answer)
    : client_(client), text_(std::move(text)), wait_for_answer_(wait_for_answer)
{}

// Each call goes as far as it can without waiting and returns what to wait for next. One call may
// pass through several states, from connecting to reading the answer. Once done, further calls
// change nothing.
HelperExchange::Need HelperExchange::step()
{
    switch (state_) {
    case State::start:
        return start();
    case State::connecting: {
        // A writable socket only tells that the attempt to connect has ended, not how. SO_ERROR
        // holds the outcome: 0 for connected, else the error number that connect() would have
        // given.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(connection_.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0)
            return fail_errno(error);
        // This must come before the first send(), so that no byte of the text reaches a listener
        // running as another user.
        if (Status listener = client_.check_listener(connection_.get()); !listener)
            return finish(SendError::Kind::failed, listener.error());
        state_ = State::sending;
        return send();
    }
    case State::sending:
        return send();
    case State::reading:
        return read();
    case State::done:
        break;
    }
    return Need::nothing;
}

// Stays in the start state when the helper is busy, so the next step() repeats the size check, the
// path checks and the connection. A text of exactly MAX_MESSAGE_BYTES still goes through.
HelperExchange::Need HelperExchange::start()
{
    if (text_->size() > MAX_MESSAGE_BYTES)
        return finish(SendError::Kind::refused, too_large_description(text_->size(), MAX_MESSAGE_BYTES));
    const Result<Connecting> started = client_.start_connect(connection_);
    if (!started)
        return finish(SendError::Kind::failed, started.error());
    if (*started == Connecting::busy)
        return Need::retry_later;
    if (*started == Connecting::in_progress) {
        state_ = State::connecting;
        return Need::writable;
    }
    if (Status listener = client_.check_listener(connection_.get()); !listener)
        return finish(SendError::Kind::failed, listener.error());
    header_ = frame_header(text_->size());
    state_ = State::sending;
    return send();
}

// Header, text and trailer count as one run of bytes, and sent_ is the position in it. Each pass
// rebuilds the pieces from sent_ alone, so a partial write, or a return to the event loop, resumes
// at the right byte.
HelperExchange::Need HelperExchange::send()
{
    // Still empty when the connection was completed in step() rather than in start().
    if (header_.empty())
        header_ = frame_header(text_->size());
    const std::size_t text_end = header_.size() + text_->size();
    const std::size_t total = text_end + FRAME_TRAILER.size();
    while (sent_ < total) {
        iovec parts[3];
        int count = 0;
        auto add = [&](std::string_view piece) {
            if (piece.empty())
                return;
            parts[count].iov_base = const_cast<char*>(piece.data());
            parts[count].iov_len = piece.size();
            ++count;
        };
        if (sent_ < header_.size())
            add(std::string_view(header_).substr(sent_));
        // The text goes out a piece at a time, as its source hands it over; the trailer follows the
        // last piece in the same call.
        const std::size_t text_offset = sent_ > header_.size() ? sent_ - header_.size() : 0;
        std::string_view piece;
        if (text_offset < text_->size()) {
            // The cut keeps a source that hands over more than its announced size from overrunning
            // the length in the header. An empty piece before the end means the source fell short;
            // without the check below, the loop could not move on.
            piece = text_->read_at(text_offset).substr(0, text_->size() - text_offset);
            if (piece.empty())
                return finish(SendError::Kind::failed, "the hosts text ended before its announced size");
            add(piece);
        }
        // True when this piece reaches the end of the text, and also for an empty text, where
        // header and trailer go out together. Once sent_ is past text_end, only the unsent rest of
        // the trailer is added.
        if (text_offset + piece.size() >= text_->size())
            add(FRAME_TRAILER.substr(sent_ > text_end ? sent_ - text_end : 0));
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(count);
        const ssize_t written = ::sendmsg(connection_.get(), &message, NO_SIGPIPE_SEND_FLAGS);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return Need::writable;
            // Kept because read() below makes system calls that overwrite errno.
            const int error = errno;
            // The helper may have answered before it stopped reading (a text too large for it).
            state_ = State::reading;
            const Need answered = read();
            // Only a real answer from the helper replaces the send error. If read() found nothing
            // yet, or failed itself, the error of the send is reported, as it came first.
            if (state_ == State::done && (result_ || result_.error().kind != SendError::Kind::failed))
                return answered;
            return fail_errno(error);
        }
        sent_ += static_cast<std::size_t>(written);
    }
    if (!wait_for_answer_)
        return finish_written();
    state_ = State::reading;
    return read();
}

HelperExchange::Need HelperExchange::read()
{
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(connection_.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return Need::readable;
            return fail_errno(errno);
        }
        if (got == 0)
            break;
        answer_.append(buffer, static_cast<std::size_t>(got));
        // The size is tested after each read of at most 512 bytes, so answer_ never grows beyond
        // 4096 + 512 = 4608 bytes.
        if (answer_.find('\n') != std::string::npos || answer_.size() > MAX_ANSWER_BYTES)
            break;
    }
    Answer answer;
    // Without a line feed, find() gives npos and the whole buffer is parsed, so an answer ended by
    // closing the connection is accepted as well. Anything after the first line feed is ignored.
    if (!parse_answer(answer_.substr(0, answer_.find('\n')), answer))
        return finish(SendError::Kind::failed, answer_.empty() ? "the helper closed the connection without an answer"
                                                               : "the helper's answer was not understood");
    switch (answer.kind) {
    case Answer::Kind::written:
        return finish_written();
    case Answer::Kind::refused:
        return finish(SendError::Kind::refused, answer.reason);
    case Answer::Kind::too_large: {
        // Here the reason carries the helper's own limit as a decimal number, which may differ
        // from MAX_MESSAGE_BYTES; the message names that limit. Text that does not start with a
        // number gives 0.
        const std::size_t limit = std::strtoull(answer.reason.c_str(), nullptr, 10);
        return finish(SendError::Kind::refused, too_large_description(text_->size(), limit));
    }
    }
    return Need::nothing;
}

// Closes the connection before the caller sees the result, so fd() must not be watched after
// Need::nothing. Returning Need lets each state end the exchange in one return statement.
HelperExchange::Need HelperExchange::finish(SendError::Kind kind, std::string description)
{
    connection_.reset();
    state_ = State::done;
    result_ = std::unexpected(SendError{kind, std::move(description)});
    return Need::nothing;
}

// Reached on the helper's "written" answer, or right after the last byte when no answer is
// awaited; the result looks the same in both cases.
HelperExchange::Need HelperExchange::finish_written()
{
    connection_.reset();
    state_ = State::done;
    result_ = {};
    return Need::nothing;
}

HelperExchange::Need HelperExchange::fail_errno(int error)
{
    return finish(SendError::Kind::failed, errno_description(error));
}

void HelperExchange::abandon(std::string description)
{
    // A result already reached stays, so a deadline that fires late cannot turn a written text
    // into a failure.
    if (state_ != State::done)
        finish(SendError::Kind::failed, std::move(description));
}

}  // namespace corvane::writer
