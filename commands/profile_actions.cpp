// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/profile_actions.h"

#include "commands/group_name.h"
#include "core/hosts/marker_renames.h"
#include "core/hosts/profile_switch.h"

#include <algorithm>
#include <unordered_map>

namespace corvane::commands {

namespace {

// Changes the list of profiles in the state it is given and reports, for each change, a cause for
// the history and whether the hosts file must follow. Where that is not plain from the profile's
// on or off state, the composed text is taken before and after the change and compared. Switching
// on keeps a group to one enabled profile, and the question about its conflicts is asked of a copy
// put through the same steps. Import first matches records to the store by id, then renames
// markers, then changes profiles. Callers pass valid indexes; they are not checked here.
std::string name_at(const AppState& state, std::size_t index)
{
    return std::string(profile_name(state.profiles[index]));
}

// The largest size_t, which no real index reaches, marks a record whose id the store does not
// have.
constexpr std::size_t NEW_RECORD = static_cast<std::size_t>(-1);

// Records are matched by id through a map: a file of many thousand profiles must not keep the store
// locked for the square of its length.
std::vector<std::size_t> import_matches(const AppState& state, const ProfileList& records)
{
    // The keys are views of ids held by the state, which is const here and outlives the map.
    std::unordered_map<std::string_view, std::size_t> store_index;
    for (std::size_t i = 0; i < state.profiles.size(); ++i)
        store_index.emplace(profile_id(state.profiles[i]), i);  // the first record of an id is the one
    // Runs parallel to the records: with store ids a, b and records b, c the result is 1,
    // NEW_RECORD.
    std::vector<std::size_t> matches(records.size(), NEW_RECORD);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto found = store_index.find(profile_id(records[i]));
        if (found != store_index.end())
            matches[i] = found->second;
    }
    return matches;
}

}  // namespace

std::vector<std::size_t> group_peers_on(const AppState& state, std::size_t index)
{
    std::vector<std::size_t> peers;
    const std::string_view group = profile_group(state.profiles[index]);
    // Without this, profiles that have no group would all count as peers of one another.
    if (group.empty())
        return peers;
    for (std::size_t i = 0; i < state.profiles.size(); ++i) {
        if (i != index && profile_checked(state.profiles[i]) && profile_group(state.profiles[i]) == group)
            peers.push_back(i);
    }
    return peers;
}

ActionOutcome create_profile(AppState& state, const std::string& name, std::string content)
{
    Profile profile = make_profile(name, std::move(content));
    // The id is read before the profile is moved into the list below.
    ActionOutcome outcome{false, "Created " + name, std::string(profile_id(profile))};
    state.profiles.push_back(std::move(profile));
    return outcome;
}

ActionOutcome duplicate_profile(AppState& state, std::size_t index, const std::string& name)
{
    // Copied before create_profile() appends, because the push_back may move every profile in
    // memory.
    const std::string group(profile_group(state.profiles[index]));
    ActionOutcome outcome = create_profile(state, name, std::string(profile_content(state.profiles[index])));
    // create_profile() appends at the end, so back() is the copy.
    set_profile_group(state.profiles.back(), group);
    return outcome;
}

ActionOutcome rename_profile(AppState& state, std::size_t index, const std::string& new_name)
{
    const std::string old_name = name_at(state, index);
    // Taken before the markers and the name change, so a rename that leaves the composed file
    // identical does not ask for a sync.
    const std::string before = state.compose();
    state.rename_markers(std::vector<MarkerRename>{{old_name, new_name}});
    set_profile_name(state.profiles[index], new_name);
    return {state.compose() != before, "Renamed " + old_name + " to " + new_name, {}};
}

ActionOutcome delete_profile(AppState& state, std::size_t index, bool keep_lines)
{
    // Name and state are read first: after the removal the index no longer stands for this
    // profile.
    const std::string name = name_at(state, index);
    const bool enabled = profile_checked(state.profiles[index]);
    remove_profile(state, index, keep_lines);
    return {enabled, "Deleted " + name, {}};
}

EnableConflicts switch_on_conflicts(const AppState& state, std::size_t index)
{
    const std::vector<std::size_t> peers = group_peers_on(state, index);
    const bool already_on = profile_checked(state.profiles[index]);
    // Nothing would go off first, so the present state already answers the question and the copy
    // is spared.
    if (peers.empty() && !already_on)
        return state.enable_conflicts(index);
    // The lines of the group's profiles that go off are not in force once this one is on, and the
    // lines they had switched off are back: ask about the state the switch leaves.
    AppState after = state;
    // With profiles 0 and 2 of one group on and index 2 asked about, the copy has both off before
    // the conflicts are worked out.
    if (already_on)
        disable_profile(after, index);
    for (const std::size_t peer : peers)
        disable_profile(after, peer);
    return after.enable_conflicts(index);
}

ActionOutcome switch_on(AppState& state, std::size_t index, const EnableConflicts& accepted)
{
    // The same order as in switch_on_conflicts(): this profile off, then its peers, then on. The
    // accepted conflicts were worked out for that state, so the two must change together.
    if (profile_checked(state.profiles[index]))
        disable_profile(state, index);
    // The list of peers is built once, before the first one goes off, so the loop does not depend
    // on flags it is changing.
    for (const std::size_t peer : group_peers_on(state, index))
        disable_profile(state, peer);
    enable_profile(state, index, accepted);
    const std::string_view group = profile_group(state.profiles[index]);
    if (group.empty())
        return {true, "Enabled " + name_at(state, index), {}};
    return {true, "Switched " + std::string(group) + " to " + name_at(state, index), {}};
}

ActionOutcome switch_off(AppState& state, std::size_t index)
{
    disable_profile(state, index);
    return {true, "Disabled " + name_at(state, index), {}};
}

ActionOutcome switch_all_off(AppState& state)
{
    // Stays false when every profile was off already, so no sync is asked for.
    bool any = false;
    for (std::size_t index = 0; index < state.profiles.size(); ++index) {
        if (profile_checked(state.profiles[index])) {
            disable_profile(state, index);
            any = true;
        }
    }
    return {any, "All profiles off", {}};
}

std::vector<std::string> group_names(const AppState& state)
{
    std::vector<std::string> names;
    for (const Profile& p : state.profiles) {
        const std::string_view group = profile_group(p);
        // The comparison is exact, so "Dev" and "dev" are two groups; the linear search keeps the
        // order of first appearance.
        if (!group.empty() && std::find(names.begin(), names.end(), group) == names.end())
            names.emplace_back(group);
    }
    return names;
}

Result<ActionOutcome> set_group(AppState& state, std::size_t index, std::string_view group)
{
    Result<std::string> name = checked_group_name(group);
    if (!name)
        return failure(name.error());
    // The message is built before the name is moved into the profile on the next line.
    ActionOutcome outcome{false, "Put " + name_at(state, index) + " in " + *name, {}};
    set_profile_group(state.profiles[index], std::move(*name));
    return outcome;
}

ActionOutcome clear_group(AppState& state, std::size_t index)
{
    // Copied because the message needs the group after it has been cleared.
    const std::string group(profile_group(state.profiles[index]));
    set_profile_group(state.profiles[index], {});
    return {false, "Took " + name_at(state, index) + " out of " + group, {}};
}

std::size_t switched_off_lines(const EnableConflicts& conflicts)
{
    // Two base lines and two profiles with 3 and 1 conflicts make 6.
    std::size_t lines = conflicts.base.size();
    for (const ProfileConflicts& group : conflicts.profiles)
        lines += group.conflicts.size();
    return lines;
}

ActionOutcome set_content(AppState& state, std::size_t index, std::string content)
{
    // Only an enabled profile's text reaches the hosts file, and only when the file it composes
    // differs: the profile's lines are trimmed there, so a new text may give the same file.
    const bool enabled = profile_checked(state.profiles[index]);
    std::string before;
    if (enabled)
        before = state.compose();
    set_profile_content(state.profiles[index], std::move(content));
    // For a disabled profile the first test ends the expression, so the empty text in `before` is
    // never compared.
    return {enabled && state.compose() != before, "Saved", {}};
}

bool import_moves_markers(const AppState& state, const ProfileList& records, bool replace)
{
    if (!replace)
        return false;
    // One known id is enough, whether or not its name differs. import_profiles() relies on that: a
    // replaced text alone can change the hosts file, so it needs the earlier composition too.
    for (std::size_t match : import_matches(state, records)) {
        if (match != NEW_RECORD)
            return true;
    }
    return false;
}

ImportOutcome import_profiles(AppState& state, ProfileList records, bool replace)
{
    // Worked out once; the indexes stay good because the loops below only append to the store's
    // profiles.
    const std::vector<std::size_t> matches = import_matches(state, records);
    const bool replacing = import_moves_markers(state, records, replace);
    std::string before;
    if (replacing) {
        before = state.compose();
        // Renames move markers in one pass, however many profiles the file renames.
        std::vector<MarkerRename> renames;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (matches[i] == NEW_RECORD)
                continue;
            // The old names must be gathered here, before the second loop overwrites them.
            const std::string_view old_name = profile_name(state.profiles[matches[i]]);
            const std::string_view new_name = profile_name(records[i]);
            if (old_name != new_name)
                renames.push_back({std::string(old_name), std::string(new_name)});
        }
        state.rename_markers(renames);
    }

    ImportOutcome outcome;
    outcome.action.cause = "Imported";
    for (std::size_t i = 0; i < records.size(); ++i) {
        Profile& record = records[i];
        if (matches[i] == NEW_RECORD) {
            // New profiles come in off: switching one on asks about its conflicts first.
            set_profile_checked(record, false);
            state.profiles.push_back(std::move(record));
            ++outcome.added;
        } else if (replace) {
            // Looked up afresh for each record, since an earlier push_back may have moved the
            // profiles.
            Profile& existing = state.profiles[matches[i]];
            set_profile_name(existing, std::string(profile_name(record)));
            set_profile_content(existing, std::string(profile_content(record)));
            set_profile_group(existing, std::string(profile_group(record)));
            ++outcome.replaced;
        } else {
            outcome.kept.emplace_back(profile_name(state.profiles[matches[i]]));
        }
    }
    // Without replacement only switched-off profiles were added, so composing is skipped.
    outcome.action.reaches_hosts = replacing && state.compose() != before;
    return outcome;
}

RestoreOutcome restore_version(AppState& state, const history::HistoryEntry& entry, std::string_view version_text)
{
    // The plan is made from the profiles as they stand and then applied; the hosts text is taken
    // last, from the state the plan left.
    const history::RestorePlan plan = history::plan_restore(version_text, entry.original, state.profiles);
    history::apply_restore(state, plan);
    return {{true, history::restore_cause(entry), {}}, history::restored_hosts_text(state, plan), plan.missing};
}

}  // namespace corvane::commands
