// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/profile_merge.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace corvane {

namespace {

constexpr std::string_view CONTENT = "content";

using IdIndex = std::unordered_map<std::string_view, const Profile*>;

IdIndex index_by_id(const ProfileList& profiles)
{
    IdIndex index;
    index.reserve(profiles.size());
    for (const Profile& profile : profiles)
        index.emplace(profile_id(profile), &profile);  // the first record of an id is the one in use
    return index;
}

const Profile* find(const IdIndex& index, std::string_view id)
{
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

bool same_ids(const ProfileList& a, const ProfileList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (profile_id(a[i]) != profile_id(b[i]))
            return false;
    }
    return true;
}

// A record's member; an absent "content" reads as "", as everywhere else, so that one side adding the
// empty member is not taken for a change.
std::optional<nlohmann::ordered_json> member(const Profile* record, const std::string& key)
{
    if (record == nullptr || !record->is_object())
        return std::nullopt;
    const auto found = record->find(key);
    if (found != record->end())
        return *found;
    if (key == CONTENT)
        return nlohmann::ordered_json(std::string());
    return std::nullopt;
}

struct RecordMerge {
    Profile record;
    bool content_conflict = false;
};

// Both sides hold the record; base may not (both added the same id).
RecordMerge merge_record(const Profile* base, const Profile& ours, const Profile& theirs)
{
    if (base != nullptr && ours == *base)
        return {theirs, false};
    if ((base != nullptr && theirs == *base) || ours == theirs)
        return {ours, false};

    RecordMerge merged{nlohmann::ordered_json::object(), false};
    for (const auto& [key, our_value] : ours.items()) {
        const std::optional<nlohmann::ordered_json> base_value = member(base, key);
        const std::optional<nlohmann::ordered_json> their_value = member(&theirs, key);
        if (!their_value) {
            // They removed it: that holds unless we changed it meanwhile.
            if (base_value && *base_value == our_value)
                continue;
            merged.record[key] = our_value;
        } else if (base_value && *base_value == our_value) {
            merged.record[key] = *their_value;
        } else {
            if (*their_value != our_value && !(base_value && *base_value == *their_value) && key == CONTENT)
                merged.content_conflict = true;
            merged.record[key] = our_value;
        }
    }
    for (const auto& [key, their_value] : theirs.items()) {
        if (merged.record.contains(key) || ours.contains(key))
            continue;
        const std::optional<nlohmann::ordered_json> base_value = member(base, key);
        // We removed it; it stays only when they changed it meanwhile.
        if (base_value && *base_value == their_value)
            continue;
        merged.record[key] = their_value;
    }
    return merged;
}

Profile kept_copy(const Profile& theirs)
{
    Profile copy = theirs;
    copy["id"] = new_profile_id();
    set_profile_name(copy, kept_copy_name(profile_name(theirs)));
    // Enabled twice, the same lines would stand twice in the hosts file.
    set_profile_checked(copy, false);
    return copy;
}

}  // namespace

std::string kept_copy_name(std::string_view name)
{
    return std::string(name) + " (changed elsewhere)";
}

ProfileMerge merge_profiles(const ProfileList& base, const ProfileList& ours, const ProfileList& theirs)
{
    const IdIndex base_ids = index_by_id(base);
    const IdIndex our_ids = index_by_id(ours);
    const IdIndex their_ids = index_by_id(theirs);

    ProfileMerge result;
    std::unordered_map<std::string_view, std::optional<Profile>> decided;
    std::unordered_map<std::string_view, Profile> copies;
    // What stays of one id, or nothing when it goes.
    auto decide = [&](std::string_view id) -> const std::optional<Profile>& {
        if (const auto known = decided.find(id); known != decided.end())
            return known->second;
        const Profile* b = find(base_ids, id);
        const Profile* o = find(our_ids, id);
        const Profile* t = find(their_ids, id);
        std::optional<Profile> kept;
        if (o != nullptr && t != nullptr) {
            RecordMerge merged = merge_record(b, *o, *t);
            if (merged.content_conflict) {
                copies.emplace(id, kept_copy(*t));
                result.kept_copies.push_back(
                    {std::string(profile_name(merged.record)), std::string(profile_name(copies.at(id)))});
            }
            kept = std::move(merged.record);
        } else if (o != nullptr) {
            if (b == nullptr || *b != *o)  // ours added it, or changed what they removed
                kept = *o;
        } else if (t != nullptr) {
            if (b == nullptr || *b != *t)
                kept = *t;
        }
        return decided.emplace(id, std::move(kept)).first->second;
    };

    // Our order wins only when we changed it.
    const bool follow_theirs = same_ids(base, ours);
    const ProfileList& skeleton = follow_theirs ? theirs : ours;
    const ProfileList& other = follow_theirs ? ours : theirs;
    const IdIndex& skeleton_ids = follow_theirs ? their_ids : our_ids;

    // Records only the other side holds go after the record that precedes them there.
    std::unordered_map<std::string_view, std::vector<const Profile*>> inserted_after;
    std::string_view anchor;
    bool anchored = false;
    for (const Profile& record : other) {
        const std::string_view id = profile_id(record);
        if (!decide(id))
            continue;
        if (find(skeleton_ids, id) != nullptr) {
            anchor = id;
            anchored = true;
        } else {
            inserted_after[anchored ? anchor : std::string_view()].push_back(&*decide(id));
        }
    }

    std::unordered_set<std::string_view> emitted;
    auto emit = [&](const Profile& record) {
        const std::string_view id = profile_id(record);
        if (!emitted.insert(id).second)
            return;
        result.profiles.push_back(record);
        if (const auto copy = copies.find(id); copy != copies.end())
            result.profiles.push_back(copy->second);
    };
    auto emit_inserted = [&](std::string_view after, bool front) {
        const auto found = inserted_after.find(after);
        if (found == inserted_after.end())
            return;
        // The empty id stands for the front only before any skeleton record is out.
        if (after.empty() && !front)
            return;
        for (const Profile* record : found->second)
            emit(*record);
    };

    result.profiles.reserve(skeleton.size() + other.size());
    emit_inserted({}, true);
    for (const Profile& record : skeleton) {
        const std::string_view id = profile_id(record);
        if (const std::optional<Profile>& kept = decide(id)) {
            emit(*kept);
            emit_inserted(id, false);
        }
    }
    return result;
}

}  // namespace corvane
