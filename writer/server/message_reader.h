// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/protocol/protocol.h"

#include <cstddef>
#include <expected>
#include <string>

namespace corvane::writer {

// Why no whole frame arrived.
enum class ReadOutcome {
    closed,       // the peer closed before any frame header: message is all it sent (probe, stop word)
    truncated,    // the peer closed in the middle of a frame
    not_a_frame,  // more bytes than the stop word, and no frame header
    too_large,    // the header declares more than the size limit; the text was not read
    timed_out,    // the connection did not deliver within the deadline
    failed,       // a read failed; error holds the errno value
};

struct ReadError {
    ReadOutcome outcome = ReadOutcome::closed;
    int error = 0;       // failed: the errno value
    FrameHeader header;  // truncated, too_large: the header that arrived
};

// A whole frame (its header tells where the text lies in the message), or why none arrived.
using ReadResult = std::expected<FrameHeader, ReadError>;

// Reads one message from a connection into message, which is emptied first and keeps its capacity.
// A frame is read up to its declared end without waiting for the peer to close, since the peer waits
// for the answer. The deadline covers the whole connection, so a peer that trickles bytes cannot hold
// the helper longer than a silent one.
ReadResult read_message(int connection_fd, std::size_t max_bytes, int deadline_ms, std::string& message);

}  // namespace corvane::writer
