// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/text/text_source.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

// 128-bit content hash of a piece of text (XXH3-128), as raw bytes.
using ChunkHash = std::array<unsigned char, 16>;

ChunkHash chunk_hash(std::string_view bytes);
std::string hash_hex(const ChunkHash& hash);
// The reverse of hash_hex; nothing when text is not 32 lowercase hex digits.
std::optional<ChunkHash> hash_from_hex(std::string_view text);

// The hash of a whole text cut into pieces, taken over the hashes of its pieces in order: as good a
// check of the text as a hash of its bytes, once every piece is checked against its own hash (as
// every reading does), and free where the pieces' hashes are known already.
ChunkHash pieces_hash(const ChunkHash* hashes, std::size_t count);

// Cuts text into pieces that end at line ends, where the cut points depend only on the nearby
// lines: a one-line change in a large block list changes one piece (rarely two), and every other
// piece keeps its bytes and hash, so it is stored once for all versions. Pieces average about
// AVERAGE_CHUNK bytes, never fall below MIN_CHUNK unless the text ends, and never exceed
// MAX_CHUNK (a single longer line is cut inside).
inline constexpr std::size_t MIN_CHUNK = 2 * 1024;
inline constexpr std::size_t AVERAGE_CHUNK = 16 * 1024;
inline constexpr std::size_t MAX_CHUNK = 64 * 1024;

// The same cuts for a text that arrives in parts of any size: the pieces handed to the sink are
// those split_into_chunks gives for the whole text, byte for byte, whatever the parts. Only the
// piece still open is kept (at most MAX_CHUNK bytes); a piece that lies inside one part is handed
// out in place, without a copy.
class ChunkSplitter {
public:
    // Gets each piece in order; the view is valid only during the call.
    using Sink = std::function<void(std::string_view)>;

    explicit ChunkSplitter(Sink sink);

    // The next part of the text; it is not kept after the call.
    void feed(std::string_view part);
    // The text ends: hands out the last piece. The splitter is then ready for a new text.
    void finish();

private:
    Sink sink_;
    // The open piece's bytes, when it began in an earlier part.
    std::string open_;
    // Where in open_ the line still to be judged starts; every byte from there on is of that line.
    std::size_t line_start_ = 0;
};

// Views into text, in order; together they are exactly text. Empty text gives no pieces.
std::vector<std::string_view> split_into_chunks(std::string_view text);

// Reads source from its start to its end and hands its pieces to on_piece (the view is valid only
// during the call). Fails when the source does not hold exactly size bytes, so that a text that
// changed while it was read is never taken for a whole one.
Status read_in_chunks(TextSource& source, std::size_t size, const ChunkSplitter::Sink& on_piece);

}  // namespace corvane::history
