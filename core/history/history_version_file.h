// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/history/history_chunking.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

// The largest text the history keeps: the helper writes none larger.
inline constexpr std::uint64_t MAX_TEXT_BYTES = 64ULL << 20;
// The largest file of the history holding a text: a version file (its manifest and, at worst, every
// piece of a text of MAX_TEXT_BYTES that does not compress) or the original.
inline constexpr std::uint64_t MAX_STORED_TEXT_FILE_BYTES = 80ULL << 20;

// Where one piece of a version's text is kept: in the file of version `source` (this version's own
// file, or an older one that held the same piece first), at `offset`, zstd-compressed.
struct ChunkRef {
    ChunkHash hash{};
    std::uint64_t source = 0;
    std::uint64_t offset = 0;
    std::uint32_t stored_size = 0;
    std::uint32_t text_size = 0;
};

// A version file: a header, the list of its text's pieces in order, then the compressed pieces
// first stored by this version. Numbers are in the machine's own byte order: the files never leave
// the user's data folder.
//
// The header of a file written now names the version it holds and the hash of its whole text, so
// that a file copied over another's number, or a text put together wrong, is found out. Files of
// older copies ("CORVHIS1") say neither; they are still read, tied to their number by the index.
struct VersionManifest {
    std::optional<std::uint64_t> number;  // the version the file holds; not said by older files
    std::optional<ChunkHash> text_hash;   // of the whole text (pieces_hash); not said by older files
    std::uint64_t text_size = 0;
    std::vector<ChunkRef> chunks;
};

inline constexpr std::string_view VERSION_FILE_MAGIC = "CORVHIS2";
inline constexpr std::string_view OLDER_VERSION_FILE_MAGIC = "CORVHIS1";
// Bytes at the start of a version file that give the size of its manifest (fewer when the file is shorter).
inline constexpr std::size_t MANIFEST_SIZE_PREFIX = 48;

// The size of a new file's header and manifest.
std::size_t manifest_size(std::size_t chunk_count);
// The size of the header and manifest of a version file, read off its first bytes (up to
// MANIFEST_SIZE_PREFIX); nothing when they are not a version file's header.
std::optional<std::size_t> manifest_size_in(std::string_view first_bytes);
// The header and manifest of a new file (number and text_hash must be set); the caller appends the
// pieces, whose offsets count from the file's start.
std::string encode_manifest(const VersionManifest& manifest);
// Reads the header and manifest at the start of a version file's bytes, and checks every size it
// declares against the bytes given and the limits of the history (a piece holds at most MAX_CHUNK
// bytes, a text at most MAX_TEXT_BYTES), so that nothing is allocated for a size that cannot be.
// The error says what is wrong, for a message about the file.
Status decode_manifest(std::string_view file_bytes, VersionManifest& manifest);

// Compression of one piece (a fast zstd level) and its reverse, checked against the piece's hash.
std::string compress_chunk(std::string_view text);
Status decompress_chunk(std::string_view stored, const ChunkRef& ref, std::string& out);
// The most a piece can take compressed.
std::size_t max_stored_chunk_size();

// The original file as one zstd frame.
std::string compress_whole(std::string_view bytes);
// Unpacks it into out when it declares exactly `size` bytes (checked before anything is allocated).
// The error says what is wrong.
Status decompress_whole(std::string_view stored, std::uint64_t size, std::string& out);

}  // namespace corvane::history
