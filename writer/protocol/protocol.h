// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::writer {

// One connection carries one message. The window speaks three kinds:
//   - nothing (connect and close): a probe;
//   - exactly the 12 bytes of STOP_WORD, then close: the stop word;
//   - a framed hosts text: frame_header(n), the n bytes of the text, FRAME_TRAILER. The helper answers
//     a framed text with one line (see Answer) and closes.
// Anything else is never written: a text that was cut short, an unframed text or one that is not valid
// UTF-8 is refused, so a killed or confused sender can never replace the system file with part of a text.
inline constexpr std::string_view STOP_WORD = "__SHUTDOWN__";
inline constexpr std::string_view SERVER_SWITCH = "--server";
// The helper's one-shot mode, for root's command line: one framed text on standard input, the answer
// line on standard output, then the helper ends (see run_one_shot_write).
inline constexpr std::string_view WRITE_SWITCH = "--write-hosts";

// "CORVANE-HOSTS <decimal byte count>\n"
inline constexpr std::string_view FRAME_MAGIC = "CORVANE-HOSTS ";
inline constexpr std::string_view FRAME_TRAILER = "\nCORVANE-END\n";
// A header is short; anything longer without its line feed is not a frame.
inline constexpr std::size_t MAX_FRAME_HEADER_BYTES = 40;

// Far above the largest block lists; the window refuses a larger text before sending it, and the
// helper refuses it from its header without reading it.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 64u * 1024u * 1024u;
// A connection must deliver its whole message within this time, or it is dropped.
inline constexpr int CONNECTION_DEADLINE_MS = 10'000;
// Each DNS flush command is ended after this time.
inline constexpr int FLUSH_COMMAND_DEADLINE_MS = 3'000;
// How long the window waits for the helper's answer: the helper's own limits, plus room.
inline constexpr int ANSWER_DEADLINE_MS = CONNECTION_DEADLINE_MS + 2 * FLUSH_COMMAND_DEADLINE_MS + 4'000;

std::string frame_header(std::size_t text_bytes);

enum class HeaderScan {
    need_more,    // no full header yet, but what arrived may still start one
    found,        // header_bytes and text_bytes are set
    not_a_frame,  // what arrived cannot start a frame
};

struct FrameHeader {
    std::size_t header_bytes = 0;
    std::size_t text_bytes = 0;
    std::size_t frame_bytes() const { return header_bytes + text_bytes + FRAME_TRAILER.size(); }
};

HeaderScan scan_frame_header(std::string_view received, FrameHeader& header);

// Checks a frame that arrived whole (received.size() == header.frame_bytes()): the trailer, and that
// the text is valid UTF-8. Returns the text, or sets why and returns nothing.
bool open_frame(std::string_view received, const FrameHeader& header, std::string_view& text, std::string& why);

// The helper's one-line answer to a framed text.
struct Answer {
    enum class Kind {
        written,    // on disk, DNS caches flushed
        refused,    // not written; reason says why in plain words
        too_large,  // not read: larger than the helper takes; reason holds the limit in bytes
    };
    Kind kind = Kind::refused;
    std::string reason;
};

std::string format_answer(const Answer& answer);  // one line, ending in a line feed
// Reads an answer line (with or without its line feed); false when it is not one.
bool parse_answer(std::string_view line, Answer& answer);

}  // namespace corvane::writer
