#include "history_store.h"

#include "constants.h"
#include "file_io.h"
#include "history_chunking.h"
#include "history_files.h"
#include "history_version_file.h"
#include "store_lock.h"
#include "text.h"
#include "text_range_reader.h"
#include "text_scan.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

namespace corvane::history {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view INDEX_NAME = "index.json";
constexpr std::string_view ORIGINAL_NAME = "original.zst";
constexpr std::string_view VERSIONS_NAME = "versions";
constexpr int INDEX_FORMAT = 1;

struct VersionRecord {
    HistoryEntry entry;
    std::vector<std::uint64_t> sources;  // version files its pieces live in
};

struct Index {
    std::uint64_t next = 1;
    std::optional<HistoryEntry> original;
    std::vector<VersionRecord> versions;  // oldest first
};

struct Folder {
    std::string root;
    std::string index() const { return root + "/" + std::string(INDEX_NAME); }
    std::string original() const { return root + "/" + std::string(ORIGINAL_NAME); }
    std::string versions() const { return root + "/" + std::string(VERSIONS_NAME); }
    std::string version(std::uint64_t number) const { return versions() + "/" + std::to_string(number); }
};

Status load_index(const Folder& folder, Index& index)
{
    index = {};
    std::string bytes;
    int error_number = 0;
    if (Status read = read_whole_file(folder.index(), bytes, &error_number); !read)
        return error_number == ENOENT ? Status::success() : read;
    try {
        const Json json = Json::parse(bytes);
        if (json.at("format").get<int>() != INDEX_FORMAT)
            return Status::failure("the history index has an unknown format: '" + folder.index() + "'");
        index.next = json.at("next").get<std::uint64_t>();
        if (const auto original = json.find("original"); original != json.end() && original->is_object()) {
            HistoryEntry entry;
            entry.original = true;
            entry.cause = std::string(ORIGINAL_CAUSE);
            entry.time = original->at("time").get<std::int64_t>();
            entry.size = original->at("size").get<std::uint64_t>();
            index.original = entry;
        }
        for (const Json& item : json.at("versions")) {
            VersionRecord record;
            record.entry.number = item.at("number").get<std::uint64_t>();
            record.entry.time = item.at("time").get<std::int64_t>();
            record.entry.cause = item.at("cause").get<std::string>();
            record.entry.size = item.at("size").get<std::uint64_t>();
            record.sources = item.at("sources").get<std::vector<std::uint64_t>>();
            index.versions.push_back(std::move(record));
        }
    } catch (const Json::exception& error) {
        return Status::failure(std::string("the history index cannot be read (") + error.what() + "): '" +
                               folder.index() + "'");
    }
    return Status::success();
}

Status save_index(const Folder& folder, const Index& index, Flush flush)
{
    Json json;
    json["format"] = INDEX_FORMAT;
    json["next"] = index.next;
    if (index.original)
        json["original"] = Json{{"time", index.original->time}, {"size", index.original->size}};
    Json versions = Json::array();
    for (const VersionRecord& record : index.versions) {
        versions.push_back(Json{{"number", record.entry.number},
                                {"time", record.entry.time},
                                {"cause", record.entry.cause},
                                {"size", record.entry.size},
                                {"sources", record.sources}});
    }
    json["versions"] = std::move(versions);
    // Causes name profiles, and a name may hold bytes that are not UTF-8: keep them, never throw.
    return write_private_file(folder.index(), json.dump(1, ' ', false, Json::error_handler_t::replace) + "\n", flush);
}

// Takes the folder's lock for one change and reads the index under it.
Status open_for_change(const Folder& folder, StoreLock& lock, Index& index)
{
    if (Status made = make_private_folder(folder.root); !made)
        return made;
    if (Status made = make_private_folder(folder.versions()); !made)
        return made;
    if (Status locked = StoreLock::acquire(folder.index(), lock); !locked)
        return locked;
    return load_index(folder, index);
}

// Once an original is kept or a version recorded, no later file is the one Corvane found.
bool original_question_closed(const Index& index)
{
    return index.original.has_value() || index.next > 1;
}

bool holds_managed_block(std::string_view bytes)
{
    const std::string text = normalize_line_ends(bytes);
    bool found = false;
    text_scan::for_each_line(text, [&](std::string_view line) {
        if (!found && line.size() >= BEGIN_MARKER.size() && trim(line) == BEGIN_MARKER)
            found = true;
    });
    return found;
}

Status read_manifest(const Folder& folder, std::uint64_t number, std::string& bytes, VersionManifest& manifest)
{
    if (Status read = read_whole_file(folder.version(number), bytes); !read)
        return read;
    return decode_manifest(bytes, manifest);
}

std::optional<std::uint64_t> version_file_number(const std::string& name)
{
    if (name.empty() || name.size() > 19 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoull(name);
}

std::uint64_t file_size(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Only the manifest at the start of a version file, not the pieces after it (a first version holds
// every piece of a long text).
Status read_manifest_only(const Folder& folder, std::uint64_t number, VersionManifest& manifest)
{
    const std::string path = folder.version(number);
    std::ifstream in(path, std::ios::binary);
    std::string bytes(manifest_size(0), '\0');
    if (!in.read(bytes.data(), std::streamsize(bytes.size())))
        return Status::failure("cannot read the kept version '" + path + "'");
    const std::optional<std::size_t> size = manifest_size_in(bytes);
    if (!size || *size > file_size(path))
        return Status::failure("not a Corvane history version file: '" + path + "'");
    bytes.resize(*size);
    if (!in.read(bytes.data() + manifest_size(0), std::streamsize(*size - manifest_size(0))))
        return Status::failure("a kept version is cut short: '" + path + "'");
    return decode_manifest(bytes, manifest);
}

// The version files on disk and their sizes (leftover temporary files included, as numbers they never match).
std::map<std::uint64_t, std::uint64_t> version_files(const Folder& folder, std::vector<std::string>* leftovers)
{
    std::map<std::uint64_t, std::uint64_t> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder.versions(), error)) {
        const std::string name = item.path().filename().string();
        if (const auto number = version_file_number(name))
            files[*number] = file_size(item.path().string());
        else if (leftovers != nullptr)
            leftovers->push_back(item.path().string());
    }
    return files;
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

std::uint64_t stored_total(const Folder& folder, const std::map<std::uint64_t, std::uint64_t>& files,
                           const std::set<std::uint64_t>& needed)
{
    std::uint64_t total = file_size(folder.original()) + file_size(folder.index());
    for (std::uint64_t number : needed) {
        if (const auto found = files.find(number); found != files.end())
            total += found->second;
    }
    return total;
}

// Drops the oldest versions until both limits hold; the newest stays whatever its size.
void prune(const Folder& folder, Index& index, const HistoryLimits& limits)
{
    const std::map<std::uint64_t, std::uint64_t> files = version_files(folder, nullptr);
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
void collect_garbage(const Folder& folder, const Index& index)
{
    std::vector<std::string> leftovers;
    const std::map<std::uint64_t, std::uint64_t> files = version_files(folder, &leftovers);
    const std::set<std::uint64_t> needed = needed_files(index);
    for (const auto& [number, size] : files) {
        if (needed.count(number) == 0)
            ::unlink(folder.version(number).c_str());
    }
    for (const std::string& leftover : leftovers)
        ::unlink(leftover.c_str());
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
    Index index;
    if (Status loaded = load_index(Folder{folder_}, index); !loaded)
        return loaded;
    for (auto record = index.versions.rbegin(); record != index.versions.rend(); ++record)
        entries.push_back(record->entry);
    if (index.original)
        entries.push_back(*index.original);
    return Status::success();
}

Status HistoryStore::read_text(std::uint64_t number, std::string& text) const
{
    text.clear();
    const Folder folder{folder_};
    Index index;
    if (Status loaded = load_index(folder, index); !loaded)
        return loaded;
    if (number == 0) {
        if (!index.original)
            return Status::failure("no original file is kept");
        std::string stored;
        if (Status read = read_whole_file(folder.original(), stored); !read)
            return read;
        // The original is one zstd frame; its size is in the index and checked by the frame itself.
        text.resize(index.original->size);
        return decompress_whole(stored, text);
    }
    const bool kept = std::any_of(index.versions.begin(), index.versions.end(),
                                  [&](const VersionRecord& record) { return record.entry.number == number; });
    if (!kept)
        return Status::failure("no version " + std::to_string(number) + " is kept");
    std::string own;
    VersionManifest manifest;
    if (Status read = read_manifest(folder, number, own, manifest); !read)
        return read;
    std::unordered_map<std::uint64_t, std::string> sources;
    sources.emplace(number, std::move(own));
    text.reserve(manifest.text_size);
    for (const ChunkRef& ref : manifest.chunks) {
        auto source = sources.find(ref.source);
        if (source == sources.end()) {
            std::string bytes;
            if (Status read = read_whole_file(folder.version(ref.source), bytes); !read)
                return read;
            source = sources.emplace(ref.source, std::move(bytes)).first;
        }
        const std::string_view file = source->second;
        if (ref.offset > file.size() || ref.stored_size > file.size() - ref.offset)
            return Status::failure("a kept version is cut short: '" + folder.version(ref.source) + "'");
        if (Status unpacked = decompress_chunk(file.substr(ref.offset, ref.stored_size), ref, text); !unpacked)
            return unpacked;
    }
    return Status::success();
}

Status HistoryStore::keep_original(const std::string& hosts_path, std::int64_t time)
{
    if (original_settled_)
        return Status::success();
    Index index;
    if (Status loaded = load_index(Folder{folder_}, index); !loaded)
        return loaded;
    if (original_question_closed(index)) {
        original_settled_ = true;
        return Status::success();
    }
    std::string bytes;
    int error_number = 0;
    if (Status read = read_whole_file(hosts_path, bytes, &error_number); !read)
        return error_number == ENOENT ? Status::success() : read;
    return keep_original_bytes(bytes, time);
}

Status HistoryStore::keep_original_bytes(std::string_view bytes, std::int64_t time)
{
    if (original_settled_)
        return Status::success();
    const Folder folder{folder_};
    StoreLock lock;
    Index index;
    if (Status opened = open_for_change(folder, lock, index); !opened)
        return opened;
    if (original_question_closed(index)) {
        original_settled_ = true;
        return Status::success();
    }
    // A file that already holds a block was written by Corvane before history was kept.
    if (holds_managed_block(bytes))
        return Status::success();
    if (Status written = write_private_file(folder.original(), compress_whole(bytes), Flush::to_disk); !written)
        return written;
    index.original = HistoryEntry{0, time, std::string(ORIGINAL_CAUSE), bytes.size(), true};
    if (Status saved = save_index(folder, index, Flush::to_disk); !saved)
        return saved;
    original_settled_ = true;
    return Status::success();
}

Status HistoryStore::record(std::string_view text, std::string_view cause, std::int64_t time, std::uint64_t* number)
{
    StringSource source(text);
    return record(source, cause, time, number);
}

Status HistoryStore::record(TextSource& text, std::string_view cause, std::int64_t time, std::uint64_t* number)
{
    const Folder folder{folder_};
    StoreLock lock;
    Index index;
    if (Status opened = open_for_change(folder, lock, index); !opened)
        return opened;

    // The text is read twice and never held: once whole for the hashes and sizes of its pieces,
    // which decide everything but the bytes of the new pieces, then only where those lie.
    const std::size_t size = text.size();
    std::vector<ChunkHash> hashes;
    std::vector<std::uint32_t> sizes;
    hashes.reserve(size / AVERAGE_CHUNK + 1);
    sizes.reserve(size / AVERAGE_CHUNK + 1);
    if (Status read = read_in_chunks(text, size,
                                     [&](std::string_view piece) {
                                         hashes.push_back(chunk_hash(piece));
                                         sizes.push_back(static_cast<std::uint32_t>(piece.size()));
                                     });
        !read)
        return Status::failure("the text to keep in the history cannot be read: " + read.error());

    // The pieces the newest version has are stored already.
    std::unordered_map<std::string, ChunkRef> known;
    if (!index.versions.empty()) {
        const std::uint64_t newest = index.versions.back().entry.number;
        VersionManifest previous;
        if (read_manifest_only(folder, newest, previous)) {
            const bool same = previous.text_size == size && previous.chunks.size() == hashes.size() &&
                              std::equal(hashes.begin(), hashes.end(), previous.chunks.begin(),
                                         [](const ChunkHash& hash, const ChunkRef& ref) { return hash == ref.hash; });
            if (same) {
                if (number != nullptr)
                    *number = newest;
                return Status::success();
            }
            for (const ChunkRef& ref : previous.chunks)
                known.emplace(std::string(ref.hash.begin(), ref.hash.end()), ref);
        }
    }

    // The others go into this version's own file, each once, in the order they first occur, straight
    // to the disk: a first version of a long block list is megabytes even compressed. The manifest
    // goes in front once every offset is known.
    const std::uint64_t own = index.next;
    PrivateFileWriter file(folder.version(own));
    file.append(std::string(manifest_size(hashes.size()), '\0'));
    TextRangeReader reader(text);
    std::size_t at = 0;
    for (std::size_t i = 0; i < hashes.size(); at += sizes[i], ++i) {
        const auto [ref, fresh] =
            known.emplace(std::string(hashes[i].begin(), hashes[i].end()), ChunkRef{hashes[i], own, 0, 0, sizes[i]});
        if (!fresh)
            continue;
        std::string_view piece;
        if (!reader.read(at, sizes[i], piece) || chunk_hash(piece) != hashes[i])
            return Status::failure("the text to keep in the history changed while it was read; no version was added");
        const std::string stored = compress_chunk(piece);
        ref->second.offset = file.size();
        ref->second.stored_size = static_cast<std::uint32_t>(stored.size());
        file.append(stored);
    }
    if (text.size() != size)
        return Status::failure("the text to keep in the history changed while it was read; no version was added");

    VersionManifest manifest;
    manifest.text_size = size;
    manifest.chunks.reserve(hashes.size());
    std::set<std::uint64_t> sources;
    for (const ChunkHash& hash : hashes) {
        const ChunkRef& ref = known.at(std::string(hash.begin(), hash.end()));
        manifest.chunks.push_back(ref);
        if (ref.source != own)
            sources.insert(ref.source);
    }
    file.write_at(0, encode_manifest(manifest));
    if (Status written = file.commit(Flush::rename_only); !written)
        return written;

    VersionRecord record;
    record.entry = HistoryEntry{own, time, std::string(cause), size, false};
    record.sources.assign(sources.begin(), sources.end());
    index.versions.push_back(std::move(record));
    index.next = own + 1;
    prune(folder, index, limits_);
    if (Status saved = save_index(folder, index, Flush::rename_only); !saved) {
        ::unlink(folder.version(own).c_str());
        return saved;
    }
    collect_garbage(folder, index);
    original_settled_ = true;
    if (number != nullptr)
        *number = own;
    return Status::success();
}

std::uint64_t HistoryStore::stored_bytes() const
{
    const Folder folder{folder_};
    Index index;
    if (!load_index(folder, index))
        return 0;
    return stored_total(folder, version_files(folder, nullptr), needed_files(index));
}

}  // namespace corvane::history
