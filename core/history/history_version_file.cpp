#include "history_version_file.h"

#include <limits>

#include <zstd.h>

#include <cstring>
#include <memory>

namespace corvane::history {

namespace {

// A fast level: block lists are highly repetitive, so even this one shrinks them several times.
constexpr int COMPRESSION_LEVEL = 1;
constexpr std::size_t ENTRY_SIZE = 16 + 8 + 8 + 4 + 4;
constexpr std::size_t HEADER_SIZE = 8 + 8 + 8;

template <typename T>
void put(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <typename T>
T get(std::string_view bytes, std::size_t& at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

}  // namespace

std::size_t manifest_size(std::size_t chunk_count)
{
    return HEADER_SIZE + chunk_count * ENTRY_SIZE;
}

std::optional<std::size_t> manifest_size_in(std::string_view header)
{
    if (header.size() < HEADER_SIZE || header.substr(0, VERSION_FILE_MAGIC.size()) != VERSION_FILE_MAGIC)
        return std::nullopt;
    std::size_t at = VERSION_FILE_MAGIC.size() + 8;
    const auto count = get<std::uint64_t>(header, at);
    if (count > (std::numeric_limits<std::size_t>::max() - HEADER_SIZE) / ENTRY_SIZE)
        return std::nullopt;
    return manifest_size(std::size_t(count));
}

std::string encode_manifest(const VersionManifest& manifest)
{
    std::string out;
    out.reserve(manifest_size(manifest.chunks.size()));
    out += VERSION_FILE_MAGIC;
    put<std::uint64_t>(out, manifest.text_size);
    put<std::uint64_t>(out, manifest.chunks.size());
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
    manifest = {};
    if (file_bytes.size() < HEADER_SIZE || file_bytes.substr(0, VERSION_FILE_MAGIC.size()) != VERSION_FILE_MAGIC)
        return Status::failure("not a Corvane history version file");
    std::size_t at = VERSION_FILE_MAGIC.size();
    manifest.text_size = get<std::uint64_t>(file_bytes, at);
    const auto count = get<std::uint64_t>(file_bytes, at);
    if (count > (file_bytes.size() - HEADER_SIZE) / ENTRY_SIZE)
        return Status::failure("a history version file is cut short");
    manifest.chunks.resize(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    for (ChunkRef& ref : manifest.chunks) {
        std::memcpy(ref.hash.data(), file_bytes.data() + at, ref.hash.size());
        at += ref.hash.size();
        ref.source = get<std::uint64_t>(file_bytes, at);
        ref.offset = get<std::uint64_t>(file_bytes, at);
        ref.stored_size = get<std::uint32_t>(file_bytes, at);
        ref.text_size = get<std::uint32_t>(file_bytes, at);
        total += ref.text_size;
    }
    if (total != manifest.text_size)
        return Status::failure("a history version file does not add up");
    return Status::success();
}

std::string compress_chunk(std::string_view text)
{
    // One context per thread, kept: setting one up costs more than compressing a small piece.
    struct ContextDeleter {
        void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
    };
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
    const std::size_t start = out.size();
    out.resize(start + ref.text_size);
    const std::size_t size = ZSTD_decompress(out.data() + start, ref.text_size, stored.data(), stored.size());
    if (ZSTD_isError(size) || size != ref.text_size || chunk_hash(std::string_view(out).substr(start)) != ref.hash) {
        out.resize(start);
        return Status::failure("a piece of a kept version is damaged");
    }
    return Status::success();
}

std::string compress_whole(std::string_view bytes)
{
    return compress_chunk(bytes);
}

Status decompress_whole(std::string_view stored, std::string& out)
{
    const std::size_t size = ZSTD_decompress(out.data(), out.size(), stored.data(), stored.size());
    if (ZSTD_isError(size) || size != out.size()) {
        out.clear();
        return Status::failure("the kept original file is damaged");
    }
    return Status::success();
}

}  // namespace corvane::history
