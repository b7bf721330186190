// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_version_file.h"

#include "core/platform/stored_file.h"

#include <zstd.h>

#include <cstring>
#include <limits>
#include <memory>

namespace corvane::history {

namespace {

// A fast level: block lists are highly repetitive, so even this one shrinks them several times.
constexpr int COMPRESSION_LEVEL = 1;
// One piece takes 40 bytes: hash, source, offset, stored size, text size. encode_manifest writes
// these fields in this order and decode_manifest reads them back the same way, so a change to one
// needs the same change in the other and here.
constexpr std::size_t ENTRY_SIZE = 16 + 8 + 8 + 4 + 4;
// Magic, text size, piece count.
constexpr std::size_t OLDER_HEADER_SIZE = 8 + 8 + 8;
// Magic, version number, text size, piece count, hash of the text.
constexpr std::size_t HEADER_SIZE = 8 + 8 + 8 + 8 + 16;
// manifest_size_in is given at most this prefix, so the prefix must cover the longer of the two
// headers or the size of a new file's manifest could not be told.
static_assert(HEADER_SIZE == MANIFEST_SIZE_PREFIX);

// Appends the value's bytes as they lie in memory, with no conversion of byte order; get is its
// exact reverse.
template <typename T>
void put(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Copies a value out and moves `at` past it. There is no bounds check here: callers first make
// sure that the bytes reach far enough. The copy also spares the file's fields from having to be
// aligned.
template <typename T>
T get(std::string_view bytes, std::size_t& at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

// The header's size for the file's magic; 0 when it has neither.
std::size_t header_size_for(std::string_view bytes)
{
    // substr stops at the end of a short file, so fewer than eight bytes match neither magic and
    // give 0.
    const std::string_view magic = bytes.substr(0, VERSION_FILE_MAGIC.size());
    if (magic == VERSION_FILE_MAGIC)
        return HEADER_SIZE;
    if (magic == OLDER_VERSION_FILE_MAGIC)
        return OLDER_HEADER_SIZE;
    return 0;
}

// Where the piece count sits in each header.
std::size_t count_offset(std::size_t header_size)
{
    // The newer header has a version number before the text size, which moves the count from 8 + 8
    // = 16 to 8 + 8 + 8 = 24.
    return header_size == HEADER_SIZE ? 24 : 16;
}

}  // namespace

std::size_t manifest_size(std::size_t chunk_count)
{
    // Three pieces, for example, give 48 + 3 * 40 = 168, which is also the offset at which the
    // first appended piece starts.
    return HEADER_SIZE + chunk_count * ENTRY_SIZE;
}

std::optional<std::size_t> manifest_size_in(std::string_view first_bytes)
{
    const std::size_t header = header_size_for(first_bytes);
    if (header == 0 || first_bytes.size() < header)
        return std::nullopt;
    std::size_t at = count_offset(header);
    const auto count = get<std::uint64_t>(first_bytes, at);
    // The count is whatever the file says, so it is held against the largest one whose product
    // still fits, before the multiplication below could wrap round to a small size.
    if (count > (std::numeric_limits<std::size_t>::max() - header) / ENTRY_SIZE)
        return std::nullopt;
    return header + std::size_t(count) * ENTRY_SIZE;
}

std::string encode_manifest(const VersionManifest& manifest)
{
    std::string out;
    out.reserve(manifest_size(manifest.chunks.size()));
    out += VERSION_FILE_MAGIC;
    // A number left unset goes out as 0, which decode_manifest refuses for a new file.
    put<std::uint64_t>(out, manifest.number.value_or(0));
    put<std::uint64_t>(out, manifest.text_size);
    put<std::uint64_t>(out, manifest.chunks.size());
    const ChunkHash text_hash = manifest.text_hash.value_or(ChunkHash{});
    out.append(reinterpret_cast<const char*>(text_hash.data()), text_hash.size());
    for (const ChunkRef& ref : manifest.chunks) {
        out.append(reinterpret_cast<const char*>(ref.hash.data()), ref.hash.size());
        put<std::uint64_t>(out, ref.source);
        put<std::uint64_t>(out, ref.offset);
        put<std::uint32_t>(out, ref.stored_size);
        put<std::uint32_t>(out, ref.text_size);
    }
    return out;
}

Status decode_manifest(std::string_view file_bytes, VersionManifest& manifest)
{
    // Drops what an earlier call left. After a failure the manifest may be partly filled, so only
    // a successful status makes it usable.
    manifest = {};
    const std::size_t header = header_size_for(file_bytes);
    if (header == 0)
        return failure("it is not a Corvane history version file");
    if (file_bytes.size() < header)
        return failure("its header is cut short");
    // Both magics are eight bytes long, so the fields start at the same place whichever header
    // this is.
    std::size_t at = VERSION_FILE_MAGIC.size();
    if (header == HEADER_SIZE) {
        manifest.number = get<std::uint64_t>(file_bytes, at);
        if (*manifest.number == 0)
            return failure("its header names no version");
    }
    manifest.text_size = get<std::uint64_t>(file_bytes, at);
    const auto count = get<std::uint64_t>(file_bytes, at);
    if (header == HEADER_SIZE) {
        ChunkHash hash{};
        std::memcpy(hash.data(), file_bytes.data() + at, hash.size());
        at += hash.size();
        manifest.text_hash = hash;
    }
    if (manifest.text_size > MAX_TEXT_BYTES)
        return failure("it declares a text of " + std::to_string(manifest.text_size) + " bytes, more than the " +
                       describe_size(MAX_TEXT_BYTES) + " a version can hold");
    // Dividing avoids the overflow that multiplying a huge count would risk, and the header check
    // above keeps the subtraction from wrapping. With 128 bytes and a 48-byte header, (128 - 48) /
    // 40 allows two pieces.
    if (count > (file_bytes.size() - header) / ENTRY_SIZE)
        return failure("it declares " + std::to_string(count) + " pieces, more than the file holds");
    // Every piece must hold at least one byte, as the loop below checks, so a larger count cannot
    // be true. This is settled before the list is allocated.
    if (count > manifest.text_size)
        return failure("it declares more pieces than its text has bytes");
    manifest.chunks.resize(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    for (ChunkRef& ref : manifest.chunks) {
        std::memcpy(ref.hash.data(), file_bytes.data() + at, ref.hash.size());
        at += ref.hash.size();
        ref.source = get<std::uint64_t>(file_bytes, at);
        ref.offset = get<std::uint64_t>(file_bytes, at);
        ref.stored_size = get<std::uint32_t>(file_bytes, at);
        ref.text_size = get<std::uint32_t>(file_bytes, at);
        // No piece was ever cut longer than MAX_CHUNK, nor stored in more than its bound.
        if (ref.text_size == 0 || ref.text_size > MAX_CHUNK)
            return failure("it declares a piece of " + std::to_string(ref.text_size) + " bytes");
        if (ref.stored_size == 0 || ref.stored_size > max_stored_chunk_size())
            return failure("it declares a piece stored in " + std::to_string(ref.stored_size) + " bytes");
        if (ref.source == 0)
            return failure("it places a piece in no version");
        // The sum cannot overflow: the count is no more than MAX_TEXT_BYTES and each size fits in
        // 32 bits.
        total += ref.text_size;
    }
    if (total != manifest.text_size)
        return failure("its pieces do not add up to its text");
    return Status{};
}

std::size_t max_stored_chunk_size()
{
    return ZSTD_compressBound(MAX_CHUNK);
}

std::string compress_chunk(std::string_view text)
{
    // One context per thread, kept: setting one up costs more than compressing a small piece.
    struct ContextDeleter {
        void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
    };
    // Each call compresses a frame of its own, so nothing of one piece carries over into the next.
    // The context is freed when its thread ends.
    thread_local std::unique_ptr<ZSTD_CCtx, ContextDeleter> context(ZSTD_createCCtx());
    std::string out(ZSTD_compressBound(text.size()), '\0');
    const std::size_t size =
        ZSTD_compressCCtx(context.get(), out.data(), out.size(), text.data(), text.size(), COMPRESSION_LEVEL);
    // Cannot fail with a buffer of the bound's size; keep it safe all the same.
    out.resize(ZSTD_isError(size) ? 0 : size);
    return out;
}

Status decompress_chunk(std::string_view stored, const ChunkRef& ref, std::string& out)
{
    // The piece is appended to what out already holds, so a text can be built by calling this for
    // its pieces in order. On failure out is cut back to this length.
    const std::size_t start = out.size();
    out.resize(start + ref.text_size);
    // The room given is exactly ref.text_size: a frame holding more is an error, and one holding
    // less is caught by the size comparison. ref.text_size must have been bounded beforehand, as
    // decode_manifest does, because the resize above relies on it.
    const std::size_t size = ZSTD_decompress(out.data() + start, ref.text_size, stored.data(), stored.size());
    if (ZSTD_isError(size) || size != ref.text_size || chunk_hash(std::string_view(out).substr(start)) != ref.hash) {
        out.resize(start);
        return failure("a piece does not match its hash");
    }
    return Status{};
}

std::string compress_whole(std::string_view bytes)
{
    // A one-pass compression records the content size in the frame, which decompress_whole
    // compares with the index.
    return compress_chunk(bytes);
}

Status decompress_whole(std::string_view stored, std::uint64_t size, std::string& out)
{
    out.clear();
    if (size > MAX_TEXT_BYTES)
        return failure("the history index gives it " + std::to_string(size) + " bytes, more than the " +
                       describe_size(MAX_TEXT_BYTES) + " a kept text can hold");
    // The frame says its own size; one that says another is not this text.
    const unsigned long long declared = ZSTD_getFrameContentSize(stored.data(), stored.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR)
        return failure("it is not a zstd frame");
    // A frame that does not state its size is let through here; the comparison after unpacking
    // decides instead.
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != size)
        return failure("it holds " + std::to_string(declared) + " bytes, not the " + std::to_string(size) +
                       " the history index gives it");
    out.resize(static_cast<std::size_t>(size));
    const std::size_t got = ZSTD_decompress(out.data(), out.size(), stored.data(), stored.size());
    // Only the length is compared, not a hash. A failure leaves out empty, never half filled.
    if (ZSTD_isError(got) || got != out.size()) {
        out.clear();
        return failure("its compressed bytes do not unpack");
    }
    return Status{};
}

}  // namespace corvane::history
