#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

// 128-bit content hash of a piece of text (XXH3-128), as raw bytes.
using ChunkHash = std::array<unsigned char, 16>;

ChunkHash chunk_hash(std::string_view bytes);
std::string hash_hex(const ChunkHash& hash);

// Cuts text into pieces that end at line ends, where the cut points depend only on the nearby
// lines: a one-line change in a large block list changes one piece (rarely two), and every other
// piece keeps its bytes and hash, so it is stored once for all versions. Pieces average about
// AVERAGE_CHUNK bytes, never fall below MIN_CHUNK unless the text ends, and never exceed
// MAX_CHUNK (a single longer line is cut inside).
inline constexpr std::size_t MIN_CHUNK = 2 * 1024;
inline constexpr std::size_t AVERAGE_CHUNK = 16 * 1024;
inline constexpr std::size_t MAX_CHUNK = 64 * 1024;

// Views into text, in order; together they are exactly text. Empty text gives no pieces.
std::vector<std::string_view> split_into_chunks(std::string_view text);

}  // namespace corvane::history
