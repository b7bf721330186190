#pragma once

#include <cstddef>
#include <string>

namespace corvane::writer {

enum class ReadOutcome {
    complete,   // the peer closed its side: bytes is the whole message
    too_large,  // more than the size limit arrived
    timed_out,  // the connection did not end within the deadline
    failed,     // a read failed; error holds the errno value
};

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::complete;
    int error = 0;
};

// Reads one connection to its end into message, which is emptied first and keeps its capacity. The
// deadline covers the whole connection, so a peer that trickles bytes cannot hold the helper longer
// than a silent one. message holds the whole message only when the outcome is complete.
ReadResult read_message(int connection_fd, std::size_t max_bytes, int deadline_ms, std::string& message);

}  // namespace corvane::writer
