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

struct ReceivedMessage {
    ReadOutcome outcome = ReadOutcome::complete;
    std::string bytes;
    int error = 0;
};

// Reads one connection to its end. The deadline covers the whole connection, so a peer that trickles
// bytes cannot hold the helper longer than a silent one.
ReceivedMessage read_message(int connection_fd, std::size_t max_bytes, int deadline_ms);

}  // namespace corvane::writer
