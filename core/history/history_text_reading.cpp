// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_text_reading.h"

#include "core/base/constants.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace corvane::history {

// Rebuilds kept texts from the history folder and returns a failed Status when a file disagrees
// with its manifest, its index record or its hashes. For a version, the manifest at the front of
// its file is read and compared with the index first; then each piece is fetched from the version
// file the manifest names, unpacked and added in manifest order, and a hash over the piece hashes
// closes the check. The original takes a shorter path: one file, unpacked whole. No lock is taken
// here, and nothing is kept between calls.
const char* const ORIGINAL_FILE_NAME = "original.zst";

namespace {

// Version files held open while a text is put together; beyond this many they are opened again.
constexpr std::size_t MAX_OPEN_SOURCES = 64;

std::string version_title(std::uint64_t number)
{
    return "the kept version " + std::to_string(number);
}

// For content that was read but fails a check. Failures to open or read a file say "cannot be
// read" instead, so the two cases stay apart in what the user sees.
Status damaged(const std::string& title, const std::string& reason, const std::string& path)
{
    return failure(title + " is damaged: " + reason + ": '" + path + "'");
}

// Owns one descriptor and closes it when destroyed, so every early return below releases its
// files. It can be moved into the map of open sources but not copied, since two owners would close
// the same descriptor twice.
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The source is left with -1, so its destructor closes nothing.
    OpenFile(OpenFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_))
    {}
    OpenFile& operator=(OpenFile&&) = delete;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    Status open_version(const HistoryFolder& folder, std::uint64_t number)
    {
        const std::string name = std::to_string(number);
        // Set before anything can fail, because callers use path() in their messages.
        path_ = folder.shown_version(name);
        if (!folder.has_versions())
            return failure(errno_description(ENOENT, path_));
        return open_stored_file(folder.versions_fd(), name, path_, MAX_STORED_TEXT_FILE_BYTES, fd_, size_);
    }

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string path_;
};

// The reason is for a message about the file; reading failures come with their path.
Status read_manifest_from(const OpenFile& file, VersionManifest& manifest, bool& unreadable)
{
    unreadable = false;
    // Asks for no more than the file holds: a file shorter than the prefix, even an empty one,
    // then reads without error and is judged by its content as damaged, not reported as
    // unreadable.
    std::string prefix(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), MANIFEST_SIZE_PREFIX)), '\0');
    if (Status read = read_exactly_at(file.fd(), 0, prefix.size(), prefix.data(), file.path()); !read) {
        unreadable = true;
        return read;
    }
    const std::optional<std::size_t> size = manifest_size_in(prefix);
    // The size comes from the file itself, so it is held against the real file size before a
    // buffer of that size is allocated.
    if (!size || *size > file.size()) {
        // The prefix alone says what is wrong: no header, or more pieces than the file holds.
        if (Status decoded = decode_manifest(prefix, manifest); !decoded)
            return decoded;
        // Reached when the prefix alone decodes without complaint; the file is still too short for
        // the manifest it announces.
        return failure("its manifest is cut short");
    }
    std::string bytes(*size, '\0');
    if (Status read = read_exactly_at(file.fd(), 0, bytes.size(), bytes.data(), file.path()); !read) {
        unreadable = true;
        return read;
    }
    return decode_manifest(bytes, manifest);
}

Status open_manifest(const HistoryFolder& folder, std::uint64_t number, OpenFile& file, VersionManifest& manifest)
{
    const std::string title = version_title(number);
    if (Status opened = file.open_version(folder, number); !opened)
        return failure(title + " cannot be read: " + opened.error());
    bool unreadable = false;
    if (Status read = read_manifest_from(file, manifest, unreadable); !read)
        return unreadable ? failure(title + " cannot be read: " + read.error())
                          : damaged(title, read.error(), file.path());
    // Catches a file lying under another version's name. A manifest without a number passes here;
    // read_version_text goes on to check_against_index, which read_version_manifest does not run.
    if (manifest.number && *manifest.number != number)
        return damaged(title, "its file holds version " + std::to_string(*manifest.number), file.path());
    return Status{};
}

// What ties a version file to the index's entry: its text's size, its hash where both give one, and
// the versions its pieces lie in (its own and older ones, as the index lists them). A file of an
// older copy does not name its number; these tie it all the same.
Status check_against_index(const VersionRecord& record, const VersionManifest& manifest, const std::string& path)
{
    const std::uint64_t number = record.entry.number;
    const std::string title = version_title(number);
    if (manifest.text_size != record.entry.size)
        return damaged(title,
                       "its file holds a text of " + std::to_string(manifest.text_size) +
                           " bytes, the history index says " + std::to_string(record.entry.size),
                       path);
    if (record.hash && manifest.text_hash && *record.hash != *manifest.text_hash)
        return damaged(title, "its file holds another text than the history index names", path);
    std::set<std::uint64_t> sources;
    for (const ChunkRef& ref : manifest.chunks) {
        // A new version gets a number above all those kept and borrows from files already there,
        // so version 7 may point to 5 or to itself, but not to 8.
        if (ref.source > number)
            return damaged(title, "it places a piece in the later version " + std::to_string(ref.source), path);
        if (ref.source != number)
            sources.insert(ref.source);
    }
    // Compared as sets, without the version itself, the way write_version_file collects them:
    // pieces of version 7 lying in 7, 5, 5 and 3 give {3, 5}. The index's list matters beyond this
    // check, since collect_garbage keeps a borrowed file on the strength of it.
    if (sources != std::set<std::uint64_t>(record.sources.begin(), record.sources.end()))
        return damaged(title, "its pieces lie in other versions than the history index says", path);
    return Status{};
}

}  // namespace

// Checks the manifest but reads no piece. Recording uses it to compare a new text with the newest
// version and to find pieces that can be borrowed.
Status read_version_manifest(const HistoryFolder& folder, std::uint64_t number, VersionManifest& manifest)
{
    OpenFile file;
    return open_manifest(folder, number, file, manifest);
}

Status read_version_text(const HistoryFolder& folder, const VersionRecord& record, std::string& text)
{
    text.clear();
    const std::uint64_t number = record.entry.number;
    const std::string title = version_title(number);
    std::map<std::uint64_t, OpenFile> files;
    VersionManifest manifest;
    {
        OpenFile own;
        if (Status opened = open_manifest(folder, number, own, manifest); !opened)
            return opened;
        if (Status tied = check_against_index(record, manifest, own.path()); !tied)
            return tied;
        // The file stays open and serves its own pieces, so they come from the same file whose
        // manifest was just checked.
        files.emplace(number, std::move(own));
    }

    // Every size is checked now: the text is at most MAX_TEXT_BYTES, each piece at most MAX_CHUNK.
    text.reserve(static_cast<std::size_t>(manifest.text_size));
    std::string stored;
    for (const ChunkRef& ref : manifest.chunks) {
        auto found = files.find(ref.source);
        if (found == files.end()) {
            if (files.size() >= MAX_OPEN_SOURCES) {
                // The version's own file is taken out before the clear and put back, because
                // files.at(number) must keep working here and in the hash failure below. With 64
                // files open, the next new source closes 63 and leaves two: the version's own and
                // the new one.
                OpenFile own = std::move(files.at(number));
                files.clear();
                files.emplace(number, std::move(own));
            }
            OpenFile source;
            if (Status opened = source.open_version(folder, ref.source); !opened)
                return failure(title + " cannot be read: " + opened.error());
            found = files.emplace(ref.source, std::move(source)).first;
        }
        const OpenFile& file = found->second;
        // Subtracting avoids a sum that could wrap around, and the first test keeps the
        // subtraction from going below zero. In a file of 100 bytes, a piece of 20 at offset 90
        // fails because only 10 bytes remain. Passing also bounds the buffer resized next.
        if (ref.offset > file.size() || ref.stored_size > file.size() - ref.offset)
            return damaged(title, "a piece lies past the end of the file", file.path());
        stored.resize(ref.stored_size);
        if (Status read = read_exactly_at(file.fd(), ref.offset, stored.size(), stored.data(), file.path()); !read)
            return failure(title + " cannot be read: " + read.error());
        if (Status unpacked = decompress_chunk(stored, ref, text); !unpacked) {
            text.clear();
            return damaged(title, unpacked.error(), file.path());
        }
    }
    // Piece hashes say nothing about order or completeness; this one, built like the text_hash in
    // hash_pieces, changes when pieces are dropped or swapped. Whichever of the manifest and the
    // index gives a hash must match, and with neither the step is skipped.
    if (manifest.text_hash || record.hash) {
        // Every piece matched its own hash above.
        std::vector<ChunkHash> hashes;
        hashes.reserve(manifest.chunks.size());
        for (const ChunkRef& ref : manifest.chunks)
            hashes.push_back(ref.hash);
        const ChunkHash whole = pieces_hash(hashes.data(), hashes.size());
        if ((manifest.text_hash && whole != *manifest.text_hash) || (record.hash && whole != *record.hash)) {
            text.clear();
            return damaged(title, "its text does not match its hash", files.at(number).path());
        }
    }
    return Status{};
}

Status read_original_text(const HistoryFolder& folder, const OriginalRecord& original, std::string& text)
{
    text.clear();
    const std::string title = "the kept original";
    const std::string path = folder.shown(ORIGINAL_FILE_NAME);
    std::string stored;
    // Readers open the folder without creating it, so a missing folder is reported like a missing
    // file.
    if (!folder.exists())
        return failure(title + " cannot be read: " + errno_description(ENOENT, path));
    if (Status read =
            read_stored_history_file(folder.fd(), ORIGINAL_FILE_NAME, path, MAX_STORED_TEXT_FILE_BYTES, stored);
        !read)
        return failure(title + " cannot be read: " + read.error());
    if (Status unpacked = decompress_whole(stored, original.entry.size, text); !unpacked)
        return damaged(title, unpacked.error(), path);
    // The hash covers the unpacked bytes, as keep_original_bytes computed it. Without one, the
    // text must at least meet the condition keep_original_bytes sets before keeping a file;
    // adopt_original_hash relies on this before it gives the record a hash.
    if (original.hash) {
        if (chunk_hash(text) != *original.hash) {
            text.clear();
            return damaged(title, "its text does not match its hash", path);
        }
    } else if (holds_managed_block(text)) {
        text.clear();
        return damaged(title, "it holds a managed block, which no original does", path);
    }
    return Status{};
}

// True when some line, trimmed, is exactly the begin marker; an end marker is not looked for.
// Spaces around the marker do not matter, but other words on its line do. Line ends are normalized
// in a copy first, so the caller's bytes stay as they were.
bool holds_managed_block(std::string_view bytes)
{
    const std::string text = normalize_line_ends(bytes);
    bool found = false;
    text_scan::for_each_line(text, [&](std::string_view line) {
        // The length test spares trimming lines too short to match, and once the marker is found
        // the remaining lines are passed over.
        if (!found && line.size() >= BEGIN_MARKER.size() && trim(line) == BEGIN_MARKER)
            found = true;
    });
    return found;
}

}  // namespace corvane::history
