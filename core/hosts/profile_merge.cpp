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

// What stays of each id, decided once when it is first asked for, and the copies kept of their
// content where both sides changed it (in `kept_copies` in the order they were decided).
class Decisions {
public:
    Decisions(const ProfileList& base, const ProfileList& ours, const ProfileList& theirs,
              std::vector<ProfileMerge::KeptCopy>& kept_copies)
        : base_ids_(index_by_id(base)),
          our_ids_(index_by_id(ours)),
          their_ids_(index_by_id(theirs)),
          kept_copies_(kept_copies)
    {}

    const IdIndex& our_ids() const { return our_ids_; }
    const IdIndex& their_ids() const { return their_ids_; }

    // The record that stays of id, or nothing when it goes.
    const std::optional<Profile>& of(std::string_view id)
    {
        if (const auto known = decided_.find(id); known != decided_.end())
            return known->second;
        return decided_.emplace(id, decide(id)).first->second;
    }

    const Profile* copy_of(std::string_view id) const
    {
        const auto copy = copies_.find(id);
        return copy == copies_.end() ? nullptr : &copy->second;
    }

private:
    std::optional<Profile> decide(std::string_view id)
    {
        const Profile* b = find(base_ids_, id);
        const Profile* o = find(our_ids_, id);
        const Profile* t = find(their_ids_, id);
        if (o != nullptr && t != nullptr) {
            RecordMerge merged = merge_record(b, *o, *t);
            if (merged.content_conflict) {
                const Profile& copy = copies_.emplace(id, kept_copy(*t)).first->second;
                kept_copies_.push_back({std::string(profile_name(merged.record)), std::string(profile_name(copy))});
            }
            return std::move(merged.record);
        }
        if (o != nullptr && (b == nullptr || *b != *o))  // ours added it, or changed what they removed
            return *o;
        if (o == nullptr && t != nullptr && (b == nullptr || *b != *t))
            return *t;
        return std::nullopt;
    }

    const IdIndex base_ids_;
    const IdIndex our_ids_;
    const IdIndex their_ids_;
    std::vector<ProfileMerge::KeptCopy>& kept_copies_;
    std::unordered_map<std::string_view, std::optional<Profile>> decided_;
    std::unordered_map<std::string_view, Profile> copies_;
};

// The records that stay and only `other` holds, each under the id of the record that precedes it
// there; under the empty id those before any record the skeleton holds.
using Insertions = std::unordered_map<std::string_view, std::vector<const Profile*>>;

Insertions insertions_from(const ProfileList& other, const IdIndex& skeleton_ids, Decisions& decisions)
{
    Insertions inserted_after;
    std::string_view anchor;
    bool anchored = false;
    for (const Profile& record : other) {
        const std::string_view id = profile_id(record);
        if (!decisions.of(id))
            continue;
        if (find(skeleton_ids, id) != nullptr) {
            anchor = id;
            anchored = true;
        } else {
            inserted_after[anchored ? anchor : std::string_view()].push_back(&*decisions.of(id));
        }
    }
    return inserted_after;
}

// The merged list: the skeleton's records that stay, each followed by its kept copy and by the
// records inserted after it; each id once.
class Layout {
public:
    Layout(Decisions& decisions, const Insertions& inserted_after, ProfileList& profiles)
        : decisions_(decisions), inserted_after_(inserted_after), profiles_(profiles)
    {}

    void lay_out(const ProfileList& skeleton)
    {
        emit_inserted({}, true);
        for (const Profile& record : skeleton) {
            const std::string_view id = profile_id(record);
            if (const std::optional<Profile>& kept = decisions_.of(id)) {
                emit(*kept);
                emit_inserted(id, false);
            }
        }
    }

private:
    void emit(const Profile& record)
    {
        const std::string_view id = profile_id(record);
        if (!emitted_.insert(id).second)
            return;
        profiles_.push_back(record);
        if (const Profile* copy = decisions_.copy_of(id))
            profiles_.push_back(*copy);
    }

    void emit_inserted(std::string_view after, bool front)
    {
        const auto found = inserted_after_.find(after);
        if (found == inserted_after_.end())
            return;
        // The empty id stands for the front only before any skeleton record is out.
        if (after.empty() && !front)
            return;
        for (const Profile* record : found->second)
            emit(*record);
    }

    Decisions& decisions_;
    const Insertions& inserted_after_;
    ProfileList& profiles_;
    std::unordered_set<std::string_view> emitted_;
};

}  // namespace

std::string kept_copy_name(std::string_view name)
{
    return std::string(name) + " (changed elsewhere)";
}

ProfileMerge merge_profiles(const ProfileList& base, const ProfileList& ours, const ProfileList& theirs)
{
    ProfileMerge result;
    Decisions decisions(base, ours, theirs, result.kept_copies);

    // Our order wins only when we changed it.
    const bool follow_theirs = same_ids(base, ours);
    const ProfileList& skeleton = follow_theirs ? theirs : ours;
    const ProfileList& other = follow_theirs ? ours : theirs;
    const IdIndex& skeleton_ids = follow_theirs ? decisions.their_ids() : decisions.our_ids();

    const Insertions inserted_after = insertions_from(other, skeleton_ids, decisions);
    result.profiles.reserve(skeleton.size() + other.size());
    Layout(decisions, inserted_after, result.profiles).lay_out(skeleton);
    return result;
}

}  // namespace corvane
