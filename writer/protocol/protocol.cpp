// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/protocol/protocol.h"

#include "core/text/utf8.h"

#include <algorithm>
#include <charconv>

namespace corvane::writer {

namespace {

constexpr std::string_view WRITTEN = "written";
constexpr std::string_view REFUSED = "refused ";
constexpr std::string_view TOO_LARGE = "too-large ";

}  // namespace

std::string frame_header(std::size_t text_bytes)
{
    std::string header(FRAME_MAGIC);
    header += std::to_string(text_bytes);
    header += '\n';
    return header;
}

// Works on whatever has arrived so far and can be called again as more comes in. header is filled
// only on found. "CORVANE-HOSTS 5\n" gives header_bytes 16 and text_bytes 5, and with the 13-byte
// trailer a frame of 34 bytes.
HeaderScan scan_frame_header(std::string_view received, FrameHeader& header)
{
    // Compares only the part present, so "CORV" may still become a frame while "CORX" is rejected
    // at once.
    const std::size_t compared = std::min(received.size(), FRAME_MAGIC.size());
    if (received.substr(0, compared) != FRAME_MAGIC.substr(0, compared))
        return HeaderScan::not_a_frame;
    const std::size_t end = received.find('\n');
    if (end == std::string_view::npos)
        return received.size() < MAX_FRAME_HEADER_BYTES ? HeaderScan::need_more : HeaderScan::not_a_frame;
    // The magic holds no line feed, so a match puts end at or after its last byte and the
    // subtraction cannot wrap.
    const std::string_view digits = received.substr(FRAME_MAGIC.size(), end - FRAME_MAGIC.size());
    // Nineteen digits always fit in 64 bits. The length is not held against MAX_MESSAGE_BYTES
    // here.
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return HeaderScan::not_a_frame;
    std::size_t length = 0;
    const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (error != std::errc() || rest != digits.data() + digits.size())
        return HeaderScan::not_a_frame;
    header.header_bytes = end + 1;
    header.text_bytes = length;
    return HeaderScan::found;
}

bool open_frame(std::string_view received, const FrameHeader& header, std::string_view& text, std::string& why)
{
    if (received.size() < header.frame_bytes()) {
        why = "the text arrived incomplete (" + std::to_string(received.size()) + " of " +
              std::to_string(header.frame_bytes()) + " bytes)";
        return false;
    }
    // The rest of received is compared, so extra bytes after the trailer fail as surely as a wrong
    // trailer.
    if (received.substr(header.header_bytes + header.text_bytes) != FRAME_TRAILER) {
        why = "the text did not end where its header said";
        return false;
    }
    // A view into received, not a copy: it must not outlive that buffer, and counts only when the
    // function returns true.
    text = received.substr(header.header_bytes, header.text_bytes);
    if (const std::size_t bad = utf8::first_invalid_byte(text); bad != std::string_view::npos) {
        why = "the text is not valid UTF-8 (byte " + std::to_string(bad) + ")";
        return false;
    }
    return true;
}

std::string format_answer(const Answer& answer)
{
    std::string line;
    switch (answer.kind) {
    case Answer::Kind::written:
        line = WRITTEN;
        break;
    case Answer::Kind::refused:
        line = std::string(REFUSED) + answer.reason;
        break;
    case Answer::Kind::too_large:
        line = std::string(TOO_LARGE) + answer.reason;
        break;
    }
    // The answer is one line, whatever a reason holds.
    for (char& c : line) {
        // A line feed inside a reason would end the answer early for the reader, so "a\nb" is sent
        // as "a b".
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line + '\n';
}

// The prefixes include their blank, so a bare "refused" is not an answer, while "refused " gives
// an empty reason. On false, answer is left unchanged.
bool parse_answer(std::string_view line, Answer& answer)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (line == WRITTEN) {
        answer = {Answer::Kind::written, {}};
        return true;
    }
    if (line.substr(0, REFUSED.size()) == REFUSED) {
        answer = {Answer::Kind::refused, std::string(line.substr(REFUSED.size()))};
        return true;
    }
    if (line.substr(0, TOO_LARGE.size()) == TOO_LARGE) {
        answer = {Answer::Kind::too_large, std::string(line.substr(TOO_LARGE.size()))};
        return true;
    }
    return false;
}

}  // namespace corvane::writer
