#pragma once

#include "history_chunking.h"
#include "status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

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
struct VersionManifest {
    std::uint64_t text_size = 0;
    std::vector<ChunkRef> chunks;
};

inline constexpr std::string_view VERSION_FILE_MAGIC = "CORVHIS1";

std::size_t manifest_size(std::size_t chunk_count);
// The size of the header and manifest of a version file, read off its first manifest_size(0) bytes;
// nothing when they are not a version file's header.
std::optional<std::size_t> manifest_size_in(std::string_view header);
// The header and manifest; the caller appends the pieces, whose offsets count from the file's start.
std::string encode_manifest(const VersionManifest& manifest);
// Reads the header and manifest at the start of a version file's bytes.
Status decode_manifest(std::string_view file_bytes, VersionManifest& manifest);

// Compression of one piece (a fast zstd level) and its reverse, checked against the piece's hash.
std::string compress_chunk(std::string_view text);
Status decompress_chunk(std::string_view stored, const ChunkRef& ref, std::string& out);

// The original file as one zstd frame. out must be sized to the original's length beforehand.
std::string compress_whole(std::string_view bytes);
Status decompress_whole(std::string_view stored, std::string& out);

}  // namespace corvane::history
