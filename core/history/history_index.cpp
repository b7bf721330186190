// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_index.h"

#include <nlohmann/json.hpp>

#include <cerrno>

namespace corvane::history {

namespace {

using Json = nlohmann::ordered_json;

// Converts the history's index between an Index in memory and the JSON text of index.json.
// load_index reads the whole file under a size limit and fills an Index, leaving it empty on a
// missing file or a failure; save_index builds the text from an Index and replaces the file. Both
// work through the open HistoryFolder and must agree on the keys: one that load_index asks for
// with at() and save_index leaves out makes the next load fail.
constexpr const char* INDEX_NAME = "index.json";
constexpr int INDEX_FORMAT = 1;

// A hash is optional (older copies wrote none), but one that is there must be one.
std::optional<ChunkHash> optional_hash(const Json& item)
{
    const auto found = item.find("hash");
    if (found == item.end())
        return std::nullopt;
    // A hash that is not a string makes get throw as well; load_index catches both exceptions and
    // refuses the whole index.
    const std::optional<ChunkHash> hash = hash_from_hex(found->get<std::string>());
    if (!hash)
        throw std::invalid_argument("a hash is not 32 hex digits");
    return hash;
}

}  // namespace

Status load_index(const HistoryFolder& folder, Index& index)
{
    index = {};
    if (!folder.exists())
        return Status{};
    const std::string shown = folder.shown(INDEX_NAME);
    std::string bytes;
    int error_number = 0;
    // Only ENOENT counts as an empty history. Any other failure must be reported, or a caller
    // could take the history for empty and save an index without its versions.
    if (Status read = read_stored_history_file(folder.fd(), INDEX_NAME, shown, MAX_INDEX_BYTES, bytes, &error_number);
        !read)
        return error_number == ENOENT ? Status{} : failure("the history index cannot be read: " + read.error());
    try {
        const Json json = Json::parse(bytes);
        if (json.at("format").get<int>() != INDEX_FORMAT)
            return failure("the history index has an unknown format: '" + shown + "'");
        index.next = json.at("next").get<std::uint64_t>();
        // No original, or one that is not an object, is accepted; once it is an object, its time
        // and size must be there.
        if (const auto original = json.find("original"); original != json.end() && original->is_object()) {
            OriginalRecord record;
            record.entry.original = true;
            record.entry.cause = std::string(ORIGINAL_CAUSE);
            record.entry.time = original->at("time").get<std::int64_t>();
            record.entry.size = original->at("size").get<std::uint64_t>();
            record.hash = optional_hash(*original);
            index.original = std::move(record);
        }
        for (const Json& item : json.at("versions")) {
            VersionRecord record;
            record.entry.number = item.at("number").get<std::uint64_t>();
            record.entry.time = item.at("time").get<std::int64_t>();
            record.entry.cause = item.at("cause").get<std::string>();
            record.entry.size = item.at("size").get<std::uint64_t>();
            record.sources = item.at("sources").get<std::vector<std::uint64_t>>();
            record.hash = optional_hash(item);
            index.versions.push_back(std::move(record));
        }
    } catch (const std::exception& error) {
        // The exception may come after some versions were added, so a partly filled index is
        // emptied before the failure is returned.
        index = {};
        return failure(std::string("the history index cannot be read (") + error.what() + "): '" + shown + "'");
    }
    return Status{};
}

Status save_index(const HistoryFolder& folder, const Index& index, Flush flush)
{
    Json json;
    json["format"] = INDEX_FORMAT;
    json["next"] = index.next;
    if (index.original) {
        // The original's cause is not written, as load_index sets it to ORIGINAL_CAUSE itself.
        Json original{{"time", index.original->entry.time}, {"size", index.original->entry.size}};
        if (index.original->hash)
            original["hash"] = hash_hex(*index.original->hash);
        json["original"] = std::move(original);
    }
    // Made an array at once: with no versions, a plain Json would be written as null, not [].
    Json versions = Json::array();
    for (const VersionRecord& record : index.versions) {
        Json item{{"number", record.entry.number},
                  {"time", record.entry.time},
                  {"cause", record.entry.cause},
                  {"size", record.entry.size},
                  {"sources", record.sources}};
        if (record.hash)
            item["hash"] = hash_hex(*record.hash);
        versions.push_back(std::move(item));
    }
    json["versions"] = std::move(versions);
    // Causes name profiles, and a name may hold bytes that are not UTF-8: keep them, never throw.
    return write_private_file(folder.fd(), INDEX_NAME, folder.shown(INDEX_NAME),
                              json.dump(1, ' ', false, Json::error_handler_t::replace) + "\n", flush);
}

}  // namespace corvane::history
