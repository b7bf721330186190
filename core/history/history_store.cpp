// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_store.h"

#include "core/history/history_chunking.h"
#include "core/history/history_files.h"
#include "core/history/history_folder.h"
#include "core/history/history_index.h"
#include "core/history/history_lock.h"
#include "core/history/history_text_reading.h"
#include "core/history/history_version_file.h"
#include "core/history/text_range_reader.h"
#include "core/platform/stored_file.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace corvane::history {

namespace {

constexpr const char* INDEX_NAME = "index.json";
// A cause is one line of the list; a command line may be as long as a whole profile.
constexpr std::size_t MAX_CAUSE_BYTES = 1024;

// Every failure, an allocation that fails included, comes back as a Status: the window shows it and
// goes on.
template <typename Work>
Status guarded(std::string_view doing, Work work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return failure(std::string(doing) + ": not enough memory");
    } catch (const std::exception& error) {
        return failure(std::string(doing) + ": " + error.what());
    } catch (...) {
        return failure(std::string(doing) + ": an unexpected failure");
    }
}

// Opens the folder as it is, without the lock, and reads its index: readers need no lock, since
// every file is replaced by rename.
Status open_for_reading(const std::string& path, HistoryFolder& folder, Index& index)
{
    if (Status opened = HistoryFolder::open(path, HistoryFolder::Create::no, folder); !opened)
        return opened;
    return load_index(folder, index);
}

// Takes the folder's lock for one change and reads the index under it.
Status open_for_change(const std::string& path, HistoryFolder& folder, HistoryLock& lock, Index& index)
{
    if (Status opened = HistoryFolder::open(path, HistoryFolder::Create::yes, folder); !opened)
        return opened;
    if (Status locked = HistoryLock::acquire(folder, lock); !locked)
        return locked;
    return load_index(folder, index);
}

// Once an original is kept or a version recorded, no later file is the one Corvane found.
bool original_question_closed(const Index& index)
{
    return index.original.has_value() || index.next > 1;
}

// An original from an older copy has no hash; it gets the hash of its bytes as they read now, when
// they pass every check its frame allows. True when the index changed.
bool adopt_original_hash(const HistoryFolder& folder, Index& index)
{
    if (!index.original || index.original->hash)
        return false;
    std::string text;
    if (!read_original_text(folder, *index.original, text))
        return false;
    index.original->hash = chunk_hash(text);
    return true;
}

std::string shortened_cause(std::string_view cause)
{
    if (cause.size() <= MAX_CAUSE_BYTES)
        return std::string(cause);
    std::size_t end = MAX_CAUSE_BYTES - 3;
    while (end > 0 && (static_cast<unsigned char>(cause[end]) & 0xC0) == 0x80)
        --end;  // not inside a UTF-8 character
    return std::string(cause.substr(0, end)) + "\xE2\x80\xA6";
}

std::set<std::uint64_t> needed_files(const Index& index)
{
    std::set<std::uint64_t> needed;
    for (const VersionRecord& record : index.versions) {
        needed.insert(record.entry.number);
        needed.insert(record.sources.begin(), record.sources.end());
    }
    return needed;
}

std::uint64_t stored_total(const HistoryFolder& folder, const std::map<std::uint64_t, std::uint64_t>& files,
                           const std::set<std::uint64_t>& needed)
{
    std::uint64_t total = folder.file_size(ORIGINAL_FILE_NAME) + folder.file_size(INDEX_NAME);
    for (std::uint64_t number : needed) {
        if (const auto found = files.find(number); found != files.end())
            total += found->second;
    }
    return total;
}

// Drops the oldest versions until both limits hold; the newest stays whatever its size.
void prune(const HistoryFolder& folder, Index& index, const HistoryLimits& limits,
           const std::map<std::uint64_t, std::uint64_t>& files)
{
    while (index.versions.size() > 1) {
        const bool too_many = index.versions.size() > limits.max_versions;
        const bool too_big = stored_total(folder, files, needed_files(index)) > limits.max_stored_bytes;
        if (!too_many && !too_big)
            break;
        index.versions.erase(index.versions.begin());
    }
}

// Removes the files that no version in the index needs any more (pruned versions, and what a crash
// left behind). Runs after the index is written, so a crash never leaves it naming a missing file.
// Only names in the versions folder opened at the start are removed, never anything a link leads to.
void collect_garbage(const HistoryFolder& folder, const Index& index)
{
    std::vector<std::string> temporary;
    const std::map<std::uint64_t, std::uint64_t> files = folder.version_files(&temporary);
    const std::set<std::uint64_t> needed = needed_files(index);
    for (const auto& [number, size] : files) {
        if (needed.count(number) == 0)
            folder.remove_version(std::to_string(number));
    }
    for (const std::string& name : temporary)
        folder.remove_version(name);
}

// A number no version had: past the index's next, and past every version the index or the folder
// holds, so that an index set back (by hand, or restored from a backup) never leads to a version
// file written over.
std::uint64_t new_version_number(const Index& index, const std::map<std::uint64_t, std::uint64_t>& files)
{
    std::uint64_t number = std::max<std::uint64_t>(index.next, 1);
    for (const VersionRecord& record : index.versions)
        number = std::max(number, record.entry.number + 1);
    if (!files.empty())
        number = std::max(number, files.rbegin()->first + 1);
    return number;
}

// The hashes and sizes of a text's pieces, from one reading of it from start to end.
struct TextPieces {
    std::vector<ChunkHash> hashes;
    std::vector<std::uint32_t> sizes;
    ChunkHash text_hash{};
};

Result<TextPieces> hash_pieces(TextSource& text, std::size_t size)
{
    TextPieces pieces;
    pieces.hashes.reserve(size / AVERAGE_CHUNK + 1);
    pieces.sizes.reserve(size / AVERAGE_CHUNK + 1);
    if (Status read = read_in_chunks(text, size,
                                     [&](std::string_view piece) {
                                         pieces.hashes.push_back(chunk_hash(piece));
                                         pieces.sizes.push_back(static_cast<std::uint32_t>(piece.size()));
                                     });
        !read)
        return failure("the text to keep in the history cannot be read: " + read.error());
    pieces.text_hash = pieces_hash(pieces.hashes.data(), pieces.hashes.size());
    return pieces;
}

// The pieces stored already, by their hash, each where it lies.
using KnownPieces = std::unordered_map<std::string, ChunkRef>;

std::string piece_key(const ChunkHash& hash)
{
    return std::string(hash.begin(), hash.end());
}

// The manifest of the newest version, whose pieces are stored already; none when there is no
// version, or its manifest does not read or is not its own, which then lends no piece.
std::optional<VersionManifest> newest_manifest(const HistoryFolder& folder, const Index& index)
{
    if (index.versions.empty())
        return std::nullopt;
    VersionManifest previous;
    if (!read_version_manifest(folder, index.versions.back().entry.number, previous))
        return std::nullopt;
    return previous;
}

bool same_text(const VersionManifest& previous, std::size_t size, const TextPieces& pieces)
{
    return previous.text_size == size && previous.chunks.size() == pieces.hashes.size() &&
           (!previous.text_hash || *previous.text_hash == pieces.text_hash) &&
           std::equal(pieces.hashes.begin(), pieces.hashes.end(), previous.chunks.begin(),
                      [](const ChunkHash& hash, const ChunkRef& ref) { return hash == ref.hash; });
}

// How many of the newest versions lend their pieces to a new one. Switching a long list on and off
// alternates between two texts: the one before the newest holds the pieces of the text coming back.
constexpr std::size_t LENDING_VERSIONS = 4;

// The pieces of the newest version, and of the text's pieces it lacks those the versions before it
// hold (newer first, so a piece stored twice is taken from the newer file); a version whose manifest
// does not read lends none.
KnownPieces known_pieces(const HistoryFolder& folder, const Index& index, const VersionManifest& newest,
                         const TextPieces& pieces)
{
    KnownPieces known;
    for (const ChunkRef& ref : newest.chunks)
        known.emplace(piece_key(ref.hash), ref);
    std::unordered_set<std::string> missing;
    for (const ChunkHash& hash : pieces.hashes) {
        if (std::string key = piece_key(hash); !known.contains(key))
            missing.insert(std::move(key));
    }
    const std::size_t count = index.versions.size();
    for (std::size_t back = 2; back <= std::min(count, LENDING_VERSIONS) && !missing.empty(); ++back) {
        VersionManifest older;
        if (!read_version_manifest(folder, index.versions[count - back].entry.number, older))
            continue;
        for (const ChunkRef& ref : older.chunks) {
            if (auto found = missing.find(piece_key(ref.hash)); found != missing.end()) {
                known.emplace(*found, ref);
                missing.erase(found);
            }
        }
    }
    return known;
}

struct WrittenVersion {
    std::uint64_t file_size = 0;
    std::vector<std::uint64_t> sources;  // the older versions whose files hold some of its pieces
};

// Appends each piece not known yet to the file, once, in the order they first occur, reading the
// text only where those lie; `known` then names where every piece of the text is stored.
Status store_new_pieces(PrivateFileWriter& file, std::uint64_t own, TextSource& text, const TextPieces& pieces,
                        KnownPieces& known)
{
    TextRangeReader reader(text);
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.hashes.size(); at += pieces.sizes[i], ++i) {
        const ChunkHash& hash = pieces.hashes[i];
        const auto [ref, fresh] = known.emplace(piece_key(hash), ChunkRef{hash, own, 0, 0, pieces.sizes[i]});
        if (!fresh)
            continue;
        std::string_view piece;
        if (!reader.read(at, pieces.sizes[i], piece) || chunk_hash(piece) != hash)
            return failure("the text to keep in the history changed while it was read; no version was added");
        const std::string stored = compress_chunk(piece);
        ref->second.offset = file.size();
        ref->second.stored_size = static_cast<std::uint32_t>(stored.size());
        file.append(stored);
    }
    return {};
}

// Writes version `own`'s file straight to the disk (a first version of a long block list is
// megabytes even compressed): room for the manifest, the new pieces, then the manifest in front
// once every offset is known.
Result<WrittenVersion> write_version_file(const HistoryFolder& folder, std::uint64_t own, TextSource& text,
                                          const TextPieces& pieces, KnownPieces& known)
{
    const std::string own_name = std::to_string(own);
    const std::size_t size = text.size();
    PrivateFileWriter file(folder.versions_fd(), own_name, folder.shown_version(own_name));
    file.append(std::string(manifest_size(pieces.hashes.size()), '\0'));
    if (Status stored = store_new_pieces(file, own, text, pieces, known); !stored)
        return failure(stored.error());
    if (text.size() != size)
        return failure("the text to keep in the history changed while it was read; no version was added");

    VersionManifest manifest;
    manifest.number = own;
    manifest.text_hash = pieces.text_hash;
    manifest.text_size = size;
    manifest.chunks.reserve(pieces.hashes.size());
    std::set<std::uint64_t> sources;
    for (const ChunkHash& hash : pieces.hashes) {
        const ChunkRef& ref = known.at(piece_key(hash));
        manifest.chunks.push_back(ref);
        if (ref.source != own)
            sources.insert(ref.source);
    }
    file.write_at(0, encode_manifest(manifest));
    WrittenVersion written;
    written.file_size = file.size();
    written.sources.assign(sources.begin(), sources.end());
    if (Status committed = file.commit(Flush::rename_only, Existing::keep); !committed)
        return failure(committed.error());
    return written;
}

// Prunes to the limits, saves the index, then removes the files no version needs any more.
Status save_pruned_index(const HistoryFolder& folder, Index& index, const HistoryLimits& limits,
                         const std::map<std::uint64_t, std::uint64_t>& files)
{
    prune(folder, index, limits, files);
    if (Status saved = save_index(folder, index, Flush::rename_only); !saved)
        return saved;
    collect_garbage(folder, index);
    return {};
}

const VersionRecord* find_version(const Index& index, std::uint64_t number)
{
    for (const VersionRecord& record : index.versions) {
        if (record.entry.number == number)
            return &record;
    }
    return nullptr;
}

}  // namespace

std::string history_folder_for(const std::string& data_folder)
{
    return data_folder + "/history";
}

HistoryStore::HistoryStore(std::string folder, HistoryLimits limits) : folder_(std::move(folder)), limits_(limits) {}

Status HistoryStore::list(std::vector<HistoryEntry>& entries) const
{
    entries.clear();
    return guarded("the history cannot be read", [&]() -> Status {
        HistoryFolder folder;
        Index index;
        if (Status opened = open_for_reading(folder_, folder, index); !opened)
            return opened;
        for (auto record = index.versions.rbegin(); record != index.versions.rend(); ++record)
            entries.push_back(record->entry);
        if (index.original)
            entries.push_back(index.original->entry);
        return Status{};
    });
}

Status HistoryStore::read_text(std::uint64_t number, std::string& text) const
{
    text.clear();
    Status read = guarded("the kept text cannot be read", [&]() -> Status {
        HistoryFolder folder;
        Index index;
        if (Status opened = open_for_reading(folder_, folder, index); !opened)
            return opened;
        if (number == 0) {
            if (!index.original)
                return failure("no original file is kept");
            return read_original_text(folder, *index.original, text);
        }
        const VersionRecord* record = find_version(index, number);
        if (record == nullptr)
            return failure("no version " + std::to_string(number) + " is kept");
        return read_version_text(folder, *record, text);
    });
    if (!read)
        text.clear();
    return read;
}

Status HistoryStore::keep_original(const std::string& hosts_path, std::int64_t time)
{
    if (original_settled_)
        return Status{};
    return guarded("the original file cannot be kept", [&]() -> Status {
        HistoryFolder folder;
        Index index;
        if (Status opened = open_for_reading(folder_, folder, index); !opened)
            return opened;
        if (original_question_closed(index)) {
            original_settled_ = true;
            return Status{};
        }
        std::string bytes;
        int error_number = 0;
        if (Status read = read_stored_file(hosts_path, bytes, MAX_TEXT_BYTES, Links::follow, &error_number); !read)
            return error_number == ENOENT ? Status{} : read;
        return keep_original_bytes(bytes, time);
    });
}

Status HistoryStore::keep_original_bytes(std::string_view bytes, std::int64_t time)
{
    if (original_settled_)
        return Status{};
    return guarded("the original file cannot be kept", [&]() -> Status {
        HistoryFolder folder;
        HistoryLock lock;
        Index index;
        if (Status opened = open_for_change(folder_, folder, lock, index); !opened)
            return opened;
        if (original_question_closed(index)) {
            original_settled_ = true;
            return Status{};
        }
        // A file that already holds a block was written by Corvane before history was kept.
        if (holds_managed_block(bytes))
            return Status{};
        if (bytes.size() > MAX_TEXT_BYTES)
            return failure("the file is larger than " + describe_size(MAX_TEXT_BYTES));
        if (Status written = write_private_file(folder.fd(), ORIGINAL_FILE_NAME, folder.shown(ORIGINAL_FILE_NAME),
                                                compress_whole(bytes), Flush::to_disk);
            !written)
            return written;
        index.original =
            OriginalRecord{HistoryEntry{0, time, std::string(ORIGINAL_CAUSE), bytes.size(), true}, chunk_hash(bytes)};
        if (Status saved = save_index(folder, index, Flush::to_disk); !saved)
            return saved;
        original_settled_ = true;
        return Status{};
    });
}

Status HistoryStore::record(std::string_view text, std::string_view cause, std::int64_t time, std::uint64_t* number)
{
    StringSource source(text);
    return record(source, cause, time, number);
}

Status HistoryStore::record(TextSource& text, std::string_view cause, std::int64_t time, std::uint64_t* number)
{
    return guarded("the version cannot be kept", [&]() -> Status {
        HistoryFolder folder;
        HistoryLock lock;
        Index index;
        if (Status opened = open_for_change(folder_, folder, lock, index); !opened)
            return opened;

        const std::size_t size = text.size();
        if (size > MAX_TEXT_BYTES)
            return failure("the text is larger than " + describe_size(MAX_TEXT_BYTES));
        // The text is read twice and never held: once whole for the hashes and sizes of its pieces,
        // which decide everything but the bytes of the new pieces, then only where those lie.
        Result<TextPieces> pieces = hash_pieces(text, size);
        if (!pieces)
            return failure(pieces.error());
        const bool adopted = adopt_original_hash(folder, index);

        KnownPieces known;
        if (const std::optional<VersionManifest> previous = newest_manifest(folder, index)) {
            if (same_text(*previous, size, *pieces)) {
                if (adopted)
                    (void)save_index(folder, index, Flush::rename_only);
                if (number != nullptr)
                    *number = index.versions.back().entry.number;
                return Status{};
            }
            known = known_pieces(folder, index, *previous, *pieces);
        }

        std::map<std::uint64_t, std::uint64_t> files = folder.version_files();
        const std::uint64_t own = new_version_number(index, files);
        Result<WrittenVersion> written = write_version_file(folder, own, text, *pieces, known);
        if (!written)
            return failure(written.error());

        VersionRecord record;
        record.entry = HistoryEntry{own, time, shortened_cause(cause), size, false};
        record.sources = std::move(written->sources);
        record.hash = pieces->text_hash;
        index.versions.push_back(std::move(record));
        index.next = own + 1;
        files[own] = written->file_size;
        if (Status saved = save_pruned_index(folder, index, limits_, files); !saved) {
            folder.remove_version(std::to_string(own));
            return saved;
        }
        original_settled_ = true;
        if (number != nullptr)
            *number = own;
        return Status{};
    });
}

std::uint64_t HistoryStore::stored_bytes() const
{
    std::uint64_t total = 0;
    (void)guarded("the history cannot be read", [&]() -> Status {
        HistoryFolder folder;
        Index index;
        if (!open_for_reading(folder_, folder, index))
            return Status{};
        total = stored_total(folder, folder.version_files(), needed_files(index));
        return Status{};
    });
    return total;
}

void HistoryStore::tidy()
{
    (void)guarded("the history cannot be tidied", [&]() -> Status {
        HistoryFolder folder;
        if (!HistoryFolder::open(folder_, HistoryFolder::Create::no, folder) || !folder.exists())
            return Status{};
        HistoryLock lock;
        if (!HistoryLock::acquire(folder, lock, std::chrono::milliseconds(0)))
            return Status{};
        // Under the lock no write is under way: every temporary file is a killed writer's.
        for (const std::string& name : folder.temporary_files())
            folder.remove(name);
        std::vector<std::string> temporary;
        (void)folder.version_files(&temporary);
        for (const std::string& name : temporary)
            folder.remove_version(name);
        Index index;
        if (load_index(folder, index) && adopt_original_hash(folder, index))
            return save_index(folder, index, Flush::to_disk);
        return Status{};
    });
}

}  // namespace corvane::history
