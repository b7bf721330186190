// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/message_answer.h"

#include "writer/server/hosts_file_writer.h"

#include <chrono>
#include <cstdio>

namespace corvane::writer {

namespace {

// Turns the outcome of one read into at most one answer. answer_message sends a failed read to
// answer_unread, which picks a refusal, a size-limit answer or none, and a whole frame to
// write_frame, which unpacks it, writes the hosts file and then runs the flush commands. Refusals
// go through refusal, so the sender and standard error get the same reason.
Answer refusal(const std::string& reason)
{
    report("refused a text: " + reason);
    return {Answer::Kind::refused, reason};
}

std::optional<Answer> answer_unread(const ReadError& error, std::string& message, const ServerOptions& options)
{
    switch (error.outcome) {
    case ReadOutcome::closed:
        // The server loop takes out the stop word before it calls here; the one-shot write does
        // not, so there a stop word is refused like other bytes without a frame.
        if (message.empty())
            return std::nullopt;
        return refusal("the text came without its frame; nothing was written");
    case ReadOutcome::not_a_frame:
        return refusal("the text came without its frame; nothing was written");
    // Both numbers count the whole frame, header included, because message holds the raw bytes as
    // they were read.
    case ReadOutcome::truncated:
        return refusal("the text arrived incomplete (" + std::to_string(message.size()) + " of " +
                       std::to_string(error.header.frame_bytes()) + " bytes); nothing was written");
    case ReadOutcome::too_large:
        std::string().swap(message);  // an attempt at the limit must not keep its memory
        report("refused a text of " + std::to_string(error.header.text_bytes) + " bytes, more than " +
               std::to_string(options.max_message_bytes));
        // The answer carries the bare limit as digits, not a sentence as refusals do.
        return Answer{Answer::Kind::too_large, std::to_string(options.max_message_bytes)};
    case ReadOutcome::timed_out:
        return refusal("the text did not arrive within " + std::to_string(options.connection_deadline_ms) +
                       " ms; nothing was written");
    case ReadOutcome::failed:
        // One broken connection (a sender killed mid-send) must not stop the helper for everyone.
        report("cannot read a connection: " + errno_description(error.error));
        return std::nullopt;
    }
    return std::nullopt;
}

Answer write_frame(const std::string& message, const FrameHeader& header, const std::string& hosts_path,
                   WriteJournal& journal, const ServerOptions& options)
{
    std::string_view text;
    std::string why;
    if (!open_frame(message, header, text, why))
        return refusal(why + "; nothing was written");
    if (Status written = write_hosts_file(hosts_path, text, journal); !written)
        return refusal(written.error());
    // Runs after the write has succeeded, and its outcome is not looked at: the answer stays
    // written whatever the commands do.
    run_flush_commands(options.flush_commands, std::chrono::milliseconds(options.flush_command_deadline_ms));
    return {Answer::Kind::written, {}};
}

}  // namespace

void report(const std::string& line)
{
    std::fprintf(stderr, "Corvane helper: %s\n", line.c_str());
}

std::optional<Answer> answer_message(const ReadResult& read, std::string& message, const std::string& hosts_path,
                                     WriteJournal& journal, const ServerOptions& options)
{
    if (!read)
        return answer_unread(read.error(), message, options);
    return write_frame(message, *read, hosts_path, journal, options);
}

}  // namespace corvane::writer
