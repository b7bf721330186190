#include "history_chunking.h"

#include <xxhash.h>

#include <cstring>

namespace corvane::history {

ChunkHash chunk_hash(std::string_view bytes)
{
    const XXH128_hash_t value = XXH3_128bits(bytes.data(), bytes.size());
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, value);
    ChunkHash hash{};
    std::memcpy(hash.data(), canonical.digest, hash.size());
    return hash;
}

std::string hash_hex(const ChunkHash& hash)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(hash.size() * 2);
    for (unsigned char byte : hash) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

std::vector<std::string_view> split_into_chunks(std::string_view text)
{
    std::vector<std::string_view> chunks;
    chunks.reserve(text.size() / AVERAGE_CHUNK + 1);
    std::size_t chunk_start = 0;
    std::size_t line_start = 0;
    while (line_start < text.size()) {
        const void* found = std::memchr(text.data() + line_start, '\n', text.size() - line_start);
        std::size_t line_end =
            found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
        // A line that would carry the piece past its limit is cut inside.
        if (line_end - chunk_start > MAX_CHUNK) {
            if (line_start > chunk_start) {
                chunks.push_back(text.substr(chunk_start, line_start - chunk_start));
                chunk_start = line_start;
            }
            if (line_end - chunk_start > MAX_CHUNK) {
                chunks.push_back(text.substr(chunk_start, MAX_CHUNK));
                chunk_start += MAX_CHUNK;
                line_start = chunk_start;
                continue;
            }
        }
        const std::string_view line = text.substr(line_start, line_end - line_start);
        line_start = line_end;
        if (line_end - chunk_start < MIN_CHUNK)
            continue;
        // A cut after this line with a chance proportional to its length, so pieces average
        // AVERAGE_CHUNK bytes whatever the length of the lines. The decision rests on the line's
        // own bytes only, so the same line cuts the same way in every version.
        const std::uint64_t line_hash = XXH3_64bits(line.data(), line.size());
        if (line_hash % AVERAGE_CHUNK < line.size()) {
            chunks.push_back(text.substr(chunk_start, line_end - chunk_start));
            chunk_start = line_end;
        }
    }
    if (chunk_start < text.size())
        chunks.push_back(text.substr(chunk_start));
    return chunks;
}

}  // namespace corvane::history
