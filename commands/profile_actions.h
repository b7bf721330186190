// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/result.h"
#include "core/history/history_restore.h"
#include "core/hosts/app_state.h"
#include "core/hosts/conflicts.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The user's actions on profiles, once for every front end. Each works on the state the front end
// holds (the window's, or the store a corvanectl command has locked) and says what happened; the
// front end asks its questions before, and saves, syncs and shows after, in its own way. Names come
// checked by the front end, which tells a refused name its own way.
namespace corvane::commands {

// The text of a profile made by New Host Profile or `corvanectl add` without content.
inline constexpr std::string_view NEW_PROFILE_CONTENT = "# New Hosts Profile\n";

struct ActionOutcome {
    // The hosts file follows the change (the front end composes and syncs).
    bool reaches_hosts = false;
    // What the history calls the version this change writes, when the front end has no cause of its own.
    std::string cause;
    // The profile the action added (create, duplicate).
    std::string added_id;
};

ActionOutcome create_profile(AppState& state, const std::string& name,
                             std::string content = std::string(NEW_PROFILE_CONTENT));

// The copy is off even when the source is on, so the hosts file does not change. It stays in the
// source's group: a second set-up of the same environment.
ActionOutcome duplicate_profile(AppState& state, std::size_t index, const std::string& name);

// The profile's markers move with its name in every text (see MarkerRenames: a marker inside a longer
// name's marker stays that profile's).
ActionOutcome rename_profile(AppState& state, std::size_t index, const std::string& new_name);

// keep_lines: an enabled profile's lines stay in the hosts file under "# Preserved from deleted
// profile: <name>". The hosts file follows when the profile was on.
ActionOutcome delete_profile(AppState& state, std::size_t index, bool keep_lines);

// A profile of a group (an environment) is switched on alone: the other profiles of its group that
// are on go off in the same change. These are they.
std::vector<std::size_t> group_peers_on(const AppState& state, std::size_t index);
// What switching a profile on would switch off, its group's profiles already off: the question to
// ask when it is not empty.
EnableConflicts switch_on_conflicts(const AppState& state, std::size_t index);
// `accepted` are the conflicts the user agreed to switch off (empty when there were none). The
// group's other profiles go off first. A profile that is on already (a group with two on, from a
// store edited by hand or a group set on a second enabled profile) is switched off and on again
// with them, so the group is left with this one alone and the question above is about that state.
ActionOutcome switch_on(AppState& state, std::size_t index, const EnableConflicts& accepted);
ActionOutcome switch_off(AppState& state, std::size_t index);
// Every profile off in one change, each giving back the lines it switched off; the hosts file
// follows only when one was on.
ActionOutcome switch_all_off(AppState& state);
// The groups the profiles belong to, each once, in the order of their first profile.
std::vector<std::string> group_names(const AppState& state);
// Puts the profile in a group, the name checked (checked_group_name) or refused with nothing changed.
// Nothing is switched: a group that now has two profiles on keeps them until one of it is switched
// on, which switches the others off. The hosts file does not change.
Result<ActionOutcome> set_group(AppState& state, std::size_t index, std::string_view group);
// Takes the profile out of its group; the hosts file does not change.
ActionOutcome clear_group(AppState& state, std::size_t index);

// How many lines switching on with these conflicts switches off.
std::size_t switched_off_lines(const EnableConflicts& conflicts);

// The hosts file follows when the profile is on.
ActionOutcome set_content(AppState& state, std::size_t index, std::string content);

// Profiles read from an exported file, matched to the store's by id: new ones come in off, their
// records whole (a group included); with `replace` a known id takes the file's name, text and group
// (moving its markers; its on or off state stays, switching nothing in the group), otherwise the
// store's own is kept and named in `kept`.
struct ImportOutcome {
    ActionOutcome action;
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::vector<std::string> kept;
};
// Whether importing `records` moves markers of the store's profiles: the base text must be read first.
bool import_moves_markers(const AppState& state, const ProfileList& records, bool replace);
ImportOutcome import_profiles(AppState& state, ProfileList records, bool replace);

// Restores a version read from the history (`version_text`): its lines become the base text and the
// profiles it names are switched on (see plan_restore). `text` is what the hosts file gets.
struct RestoreOutcome {
    ActionOutcome action;
    std::string text;
    std::vector<std::string> missing;  // names no profile has any more, not recreated
};
RestoreOutcome restore_version(AppState& state, const history::HistoryEntry& entry, std::string_view version_text);

}  // namespace corvane::commands
