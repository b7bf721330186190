// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_chunking.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <utility>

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

std::optional<ChunkHash> hash_from_hex(std::string_view text)
{
    ChunkHash hash{};
    if (text.size() != hash.size() * 2)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hash.size(); ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        hash[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return hash;
}

ChunkHash pieces_hash(const ChunkHash* hashes, std::size_t count)
{
    static_assert(sizeof(ChunkHash) == 16);
    return chunk_hash(std::string_view(reinterpret_cast<const char*>(hashes), count * sizeof(ChunkHash)));
}

namespace {

// Makes every cut the bytes of window already decide. The open piece starts at chunk_start and the
// line still to be judged at line_start; the bytes from line_start up to search_from are known to
// hold no line feed. With at_end the text ends where window does; otherwise the last line may go
// on in the next part, and it is judged once its end is known, or cut inside once the piece
// already exceeds MAX_CHUNK, which no later byte can change.
void cut(std::string_view window, std::size_t& chunk_start, std::size_t& line_start, std::size_t search_from,
         bool at_end, const ChunkSplitter::Sink& sink)
{
    while (line_start < window.size()) {
        search_from = std::max(search_from, line_start);
        const void* found = std::memchr(window.data() + search_from, '\n', window.size() - search_from);
        std::size_t line_end = window.size();
        if (found != nullptr) {
            line_end = static_cast<std::size_t>(static_cast<const char*>(found) - window.data()) + 1;
        } else if (!at_end) {
            // The line ends at window.size() or later, so a piece already past its limit is cut now.
            if (window.size() - chunk_start > MAX_CHUNK) {
                if (line_start > chunk_start) {
                    sink(window.substr(chunk_start, line_start - chunk_start));
                    chunk_start = line_start;
                }
                while (window.size() - chunk_start > MAX_CHUNK) {
                    sink(window.substr(chunk_start, MAX_CHUNK));
                    chunk_start += MAX_CHUNK;
                }
                line_start = chunk_start;
            }
            return;
        }
        // A line that would carry the piece past its limit is cut inside.
        if (line_end - chunk_start > MAX_CHUNK) {
            if (line_start > chunk_start) {
                sink(window.substr(chunk_start, line_start - chunk_start));
                chunk_start = line_start;
            }
            if (line_end - chunk_start > MAX_CHUNK) {
                sink(window.substr(chunk_start, MAX_CHUNK));
                chunk_start += MAX_CHUNK;
                line_start = chunk_start;
                continue;
            }
        }
        const std::string_view line = window.substr(line_start, line_end - line_start);
        line_start = line_end;
        if (line_end - chunk_start < MIN_CHUNK)
            continue;
        // A cut after this line with a chance proportional to its length, so pieces average
        // AVERAGE_CHUNK bytes whatever the length of the lines. The decision rests on the line's
        // own bytes only, so the same line cuts the same way in every version.
        const std::uint64_t line_hash = XXH3_64bits(line.data(), line.size());
        if (line_hash % AVERAGE_CHUNK < line.size()) {
            sink(window.substr(chunk_start, line_end - chunk_start));
            chunk_start = line_end;
        }
    }
    if (at_end && chunk_start < window.size()) {
        sink(window.substr(chunk_start));
        chunk_start = window.size();
    }
}

}  // namespace

ChunkSplitter::ChunkSplitter(Sink sink) : sink_(std::move(sink)) {}

void ChunkSplitter::feed(std::string_view part)
{
    // A piece begun in an earlier part grows here a line at a time, so that only its own bytes are
    // copied: once it is cut at the end of what it holds, the rest of the part is read in place.
    while (!open_.empty() && !part.empty()) {
        const void* found = std::memchr(part.data(), '\n', part.size());
        std::size_t take = found == nullptr
                               ? part.size()
                               : static_cast<std::size_t>(static_cast<const char*>(found) - part.data()) + 1;
        // One byte past the limit decides a cut inside a long line; open_ never holds more than MAX_CHUNK here.
        take = std::min(take, MAX_CHUNK + 1 - open_.size());
        const std::size_t searched = open_.size();
        open_.append(part.substr(0, take));
        part.remove_prefix(take);
        std::size_t chunk_start = 0;
        cut(open_, chunk_start, line_start_, searched, false, sink_);
        open_.erase(0, chunk_start);
        line_start_ -= chunk_start;
    }
    if (part.empty())
        return;
    std::size_t chunk_start = 0;
    std::size_t line_start = 0;
    cut(part, chunk_start, line_start, 0, false, sink_);
    open_.assign(part.substr(chunk_start));
    line_start_ = line_start - chunk_start;
}

void ChunkSplitter::finish()
{
    std::size_t chunk_start = 0;
    cut(open_, chunk_start, line_start_, open_.size(), true, sink_);
    open_.clear();
    line_start_ = 0;
}

std::vector<std::string_view> split_into_chunks(std::string_view text)
{
    std::vector<std::string_view> chunks;
    chunks.reserve(text.size() / AVERAGE_CHUNK + 1);
    // The splitter's pieces follow each other, so their sizes place them in text.
    std::size_t at = 0;
    ChunkSplitter splitter([&](std::string_view piece) {
        chunks.push_back(text.substr(at, piece.size()));
        at += piece.size();
    });
    splitter.feed(text);
    splitter.finish();
    return chunks;
}

Status read_in_chunks(TextSource& source, std::size_t size, const ChunkSplitter::Sink& on_piece)
{
    ChunkSplitter splitter(on_piece);
    std::size_t offset = 0;
    for (;;) {
        const std::string_view part = source.read_at(offset);
        if (part.empty())
            break;
        if (part.size() > size - offset)
            return failure("the text holds more than its " + std::to_string(size) + " bytes");
        splitter.feed(part);
        offset += part.size();
    }
    if (offset != size)
        return failure("the text ended after " + std::to_string(offset) + " of its " + std::to_string(size) + " bytes");
    splitter.finish();
    return Status{};
}

}  // namespace corvane::history
