// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The verbs that change the store and, where the change reaches the hosts file, sync it. Each
// follows the window's command of the same name step by step.

#include "cli/content_input.h"
#include "cli/exit_status.h"
#include "cli/name_rules.h"
#include "cli/profile_ref.h"
#include "cli/store_session.h"
#include "cli/sync.h"
#include "cli/verbs.h"
#include "commands/group_name.h"
#include "commands/profile_actions.h"
#include "core/base/constants.h"
#include "core/hosts/conflicts.h"
#include "core/remote/remote_profile.h"
#include "core/store/store_json.h"
#include "core/text/text.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

namespace corvane::cli {

namespace {

// Writes the store and (when the change reaches the hosts file) syncs it, both while the lock is
// held, so two changes can never reach the hosts file in the opposite order to the store; the store
// follows the hosts file (see save_and_sync), so a kill half way cannot leave it ahead of the file.
int finish(Io& io, StoreSession& session, bool sync, const std::string& done)
{
    // Without a sync only the store is written. That is right just for changes that leave the
    // composed hosts text as it was, such as adding a profile that starts off; the caller decides,
    // often from the action's reaches_hosts.
    if (!sync) {
        if (Status saved = session.save(); !saved)
            return fail(io, saved.error());
    } else {
        // The text is composed here from the session's state, so callers must have made all their
        // changes to it before they call finish. The lambda passes save_and_sync's wait function
        // on to the session's save.
        const SavedAndSynced result =
            save_and_sync(session.state().compose(), session.lock(), [&](const std::function<void()>& wait) { return session.save(wait); });
        // Looked at before the sync result: when the store was not saved, that is the error to
        // report, and the message below, which says the change was saved, would be wrong.
        if (!result.saved)
            return fail(io, result.saved.error());
        // The exit status is failure although the store already holds the change. The message says
        // so, and pending_until_apply adds what is still outstanding, so that the user does not
        // take the change for lost.
        if (!result.synced)
            return fail(io, "the change was saved, but " + std::string(HOSTS_FILE) +
                                " was not written: " + result.synced.error() + pending_until_apply(done));
    }
    // Released before printing, so a standard output that blocks, such as a pipe nobody reads,
    // cannot keep other users of the store waiting.
    session.lock().release();
    io.out << done << '\n';
    return EXIT_DONE;
}

// Opens the store for a change and finds the profile; on failure prints why and gives the status.
int open_with_profile(Io& io, StoreSession& session, const std::string& ref, std::size_t& index)
{
    // The lookup comes after the open because the index counts in this session's own list. It
    // stays right only until a profile is added before it or removed, so callers use it within the
    // same session.
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    if (Status found = find_profile_index(session.state().profiles, ref, index); !found)
        return fail(io, found.error());
    return EXIT_DONE;
}

// Gives a copy, not a view, so the name outlives changes to the record; run_rename and run_remove
// still print the old name after the record has been renamed or deleted.
std::string name_of(StoreSession& session, std::size_t index)
{
    return std::string(profile_name(session.state().profiles[index]));
}

// Joins the names as running text: one gives "a", two give "a and b", three give "a, b and c".
// With three, i = 1 adds a comma and i = 2, the last, adds " and ". An empty list gives an empty
// string.
std::string joined_names(StoreSession& session, const std::vector<std::size_t>& indexes)
{
    std::string names;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i != 0)
            names += i + 1 == indexes.size() ? " and " : ", ";
        names += name_of(session, indexes[i]);
    }
    return names;
}

// Enabling: the base text as it stands now, the conflicts, and on consent this profile's markers.
// The group's other profiles go off in the same change; `alone` (use) also takes an enabled
// profile's group down to it.
int enable_at(Io& io, StoreSession& session, std::size_t index, bool yes, bool alone = false)
{
    AppState& state = session.state();
    const std::string name = name_of(session, index);
    // Taken before anything is switched: switch_on puts these profiles off, and asking afterwards
    // would no longer find them for the message.
    const std::vector<std::size_t> peers = commands::group_peers_on(state, index);
    // With A and B of one group both on, 'enable A' stops here, while 'use A' goes on because B
    // still has to go off. 'use A' stops here too once A is the only one on.
    if (profile_checked(state.profiles[index]) && (!alone || peers.empty())) {
        io.out << name << " is already on\n";
        return EXIT_DONE;
    }
    // Has to come before the conflict check, since the base text's lines can be among those that
    // clash, and the file may have been edited since the last write.
    if (Status read = session.read_base(); !read)
        return fail(io, read.error());
    // The same conflicts serve the report, the count and switch_on, so the lines the user is told
    // about are the ones handed over to be switched off.
    const EnableConflicts conflicts = commands::switch_on_conflicts(state, index);
    // Leaves before the state is touched or saved. The report goes to standard output and the
    // explanation to standard error, so a script can capture the report alone and tell this case
    // by its own exit status.
    if (!conflicts.empty() && !yes) {
        io.out << conflict_report(conflicts, state.profiles) << '\n';
        io.err << "corvanectl: " << name
               << " maps host names that lines in force map too; nothing was changed. --yes switches those "
                  "lines off.\n";
        return EXIT_CONFLICT;
    }
    const std::size_t switched_off = commands::switched_off_lines(conflicts);
    const std::string peers_off = joined_names(session, peers);
    commands::switch_on(state, index, conflicts);
    // With one peer and two clashing lines the message reads "work is on; home of office switched
    // off; 2 conflicting lines switched off with its marker". Each part after the first appears
    // only when there is something to tell.
    std::string done = name + " is on";
    if (!peers.empty())
        done += "; " + peers_off + " of " + std::string(profile_group(state.profiles[index])) + " switched off";
    if (switched_off != 0)
        done += "; " + std::to_string(switched_off) + " conflicting line" + (switched_off == 1 ? "" : "s") +
                " switched off with its marker";
    return finish(io, session, true, done);
}

// Shared by 'disable', 'off NAME' and 'toggle'. A profile that is already off counts as success
// and ends before the base text is read, so nothing is written.
int disable_at(Io& io, StoreSession& session, std::size_t index)
{
    const std::string name = name_of(session, index);
    if (!profile_checked(session.state().profiles[index])) {
        io.out << name << " is already off\n";
        return EXIT_DONE;
    }
    // The lines this profile switched off may stand in the base text, so the current base has to
    // be in the state before switch_off gives them back.
    if (Status read = session.read_base(); !read)
        return fail(io, read.error());
    commands::switch_off(session.state(), index);
    return finish(io, session, true, name + " is off");
}

// Accepts just the 36-character form with hyphens at places 8, 13, 18 and 23, counted from 0, and
// lower-case hex digits everywhere else. An id with upper-case digits is turned down, and
// imported_records then gives that record a new one.
bool is_profile_id(std::string_view id)
{
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        // One test covers both kinds of place: a hyphen place must hold '-', and any other must
        // hold 0-9 or a-f, so a hyphen in the wrong place fails as well.
        if (hyphen_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The records of an exported file, checked whole before anything is changed.
// `replaced_escapes` counts the \u escapes of half a surrogate pair, read as U+FFFD.
Status imported_records(std::string_view text, ProfileList& records, std::size_t& replaced_escapes)
{
    // On failure `records` may already hold the profiles that came before the bad one, so the
    // caller must drop it; run_import returns without using it.
    JsonRead parsed = read_store_json(text);
    if (!parsed.error.empty())
        return failure("the file is not readable JSON (" + parsed.error + ")");
    replaced_escapes = parsed.replaced_escapes;
    // Two layouts are accepted: an object with a "profiles" list, or a bare list. `list` points
    // into `parsed`, which therefore has to live until the loop is done.
    nlohmann::ordered_json* list = &parsed.value;
    if (parsed.value.is_object()) {
        const auto found = parsed.value.find("profiles");
        if (found == parsed.value.end())
            return failure("the file holds no \"profiles\" list");
        list = &*found;
    }
    if (!list->is_array())
        return failure("the file holds no list of profiles");

    // Finds ids that occur twice within the file. An id that is also in the store is no error
    // here; import_profiles settles that one by --replace.
    std::unordered_set<std::string> ids;
    std::size_t number = 0;
    for (nlohmann::ordered_json& record : *list) {
        // Counted from 1 for the messages, so the first bad record is "profile 1 of the file".
        ++number;
        const std::string where = "profile " + std::to_string(number) + " of the file";
        if (!record.is_object())
            return failure(where + " is not an object");
        const auto name = record.find("name");
        if (name == record.end() || !name->is_string())
            return failure(where + " has no name");
        // The checked form is written back into the record, so an imported name follows the same
        // rules as one typed for 'add' or 'rename'.
        std::string clean_name;
        if (Status ok = checked_profile_name(name->get_ref<const std::string&>(), clean_name); !ok)
            return failure(where + ": " + ok.error());
        *name = clean_name;
        // A record without content passes; only content of another type, such as a number, is
        // refused.
        const auto content = record.find("content");
        if (content != record.end() && !content->is_string())
            return failure(where + " has content that is not text");
        // A record's group is checked as one typed for it; a lone blank one is dropped.
        if (const auto group = record.find("group"); group != record.end()) {
            if (!group->is_string())
                return failure(where + " has a group that is not text");
            // Tested before checked_group_name, so that a group of blanks means "no group" and
            // does not fail the whole import.
            if (trim(group->get_ref<const std::string&>()).empty()) {
                record.erase(group);
            } else {
                Result<std::string> checked = commands::checked_group_name(group->get_ref<const std::string&>());
                if (!checked)
                    return failure(where + ": " + checked.error());
                *group = std::move(*checked);
            }
        }
        // Looked up only now because ordered_json keeps its members in a vector: erasing the group
        // above invalidates iterators found earlier, so `name` and `content` must not be used from
        // here on either.
        const auto id = record.find("id");
        // A well-formed id is kept, since it is what matches the record to a profile already in
        // the store. A missing, non-text or malformed one is replaced, and the profile then comes
        // in as a new one.
        if (id == record.end() || !id->is_string() || !is_profile_id(id->get_ref<const std::string&>()))
            record["id"] = new_profile_id();
        // insert gives false in `second` when the id is already there. It runs after new ids are
        // handed out, so those are entered in the set too.
        if (!ids.insert(record["id"].get<std::string>()).second)
            return failure(where + " repeats the id " + record["id"].get<std::string>());
        // The record is moved out of the parsed list, so it must not be read again after this.
        records.push_back(std::move(record));
    }
    return Status{};
}

}  // namespace

// Without --yes a conflict ends in enable_at with its own exit status and nothing changed.
// operands[0] is there because the verb's row asks for one operand.
int run_enable(const Invocation& call, Io& io)
{
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    return enable_at(io, session, index, call.yes);
}

int run_disable(const Invocation& call, Io& io)
{
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    return disable_at(io, session, index);
}

int run_toggle(const Invocation& call, Io& io)
{
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    // Decided on the state read after the store was opened for the change, so another command
    // cannot flip the profile between this test and the switch. --yes matters only on the way to
    // on.
    if (profile_checked(session.state().profiles[index]))
        return disable_at(io, session, index);
    return enable_at(io, session, index, call.yes);
}

int run_use(const Invocation& call, Io& io)
{
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    // The final true is `alone`: a profile that is already on still gets the rest of its group
    // switched off.
    return enable_at(io, session, index, call.yes, true);
}

int run_off(const Invocation& call, Io& io)
{
    // The single form is 'disable' under another name; only --all needs the path below, which
    // opens its own session and looks up no profile.
    if (!call.all)
        return run_disable(call, io);
    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    AppState& state = session.state();
    const bool any_on = std::any_of(state.profiles.begin(), state.profiles.end(), profile_checked);
    if (!any_on) {
        io.out << "Every profile is already off\n";
        return EXIT_DONE;
    }
    // One read serves all the profiles: each gives its lines back in the same state, and finish
    // then writes the file once.
    if (Status read = session.read_base(); !read)
        return fail(io, read.error());
    const commands::ActionOutcome off = commands::switch_all_off(state);
    return finish(io, session, off.reaches_hosts, "Every profile is off");
}

int run_group(const Invocation& call, Io& io)
{
    // Checked before the store is locked, as a profile name is.
    std::string group;
    // With --none `group` stays empty, and the empty string stands for "no group" in the rest of
    // the function.
    if (!call.none) {
        Result<std::string> checked = commands::checked_group_name(call.operands[1]);
        if (!checked)
            return fail(io, checked.error());
        group = std::move(*checked);
    }
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    AppState& state = session.state();
    const std::string name = name_of(session, index);
    // Covers both forms at once: --none on a profile without a group compares empty with empty,
    // and naming the present group again matches too. Neither writes the store.
    if (profile_group(state.profiles[index]) == group) {
        io.out << name << (group.empty() ? " is in no group" : " is already in " + group) << '\n';
        return EXIT_DONE;
    }
    if (group.empty()) {
        const commands::ActionOutcome cleared = commands::clear_group(state, index);
        return finish(io, session, false, cleared.cause);
    }
    const Result<commands::ActionOutcome> set = commands::set_group(state, index, group);
    if (!set)
        return fail(io, set.error());
    std::string done = set->cause;
    // Setting a group switches nothing; say how the group comes back to one profile on.
    const std::vector<std::size_t> peers = commands::group_peers_on(state, index);
    // Told only when this profile is on itself and joins others that are on. With two peers the
    // message ends "; home and lab of office are on too, until ..."; with one it says "is".
    if (profile_checked(state.profiles[index]) && !peers.empty())
        done += "; " + joined_names(session, peers) + " of " + group + (peers.size() == 1 ? " is" : " are") +
                " on too, until 'corvanectl use' switches one of the group on";
    return finish(io, session, false, done);
}

int run_add(const Invocation& call, Io& io)
{
    if (!call.url.empty())
        return run_add_remote(call, io);
    std::string name;
    if (Status ok = checked_profile_name(call.operands[0], name); !ok)
        return fail(io, ok.error());
    // Read before the lock is taken: standard input may take as long as its writer likes.
    std::string content(commands::NEW_PROFILE_CONTENT);
    // Without a FILE operand the default content stays and standard input is not touched; '-' has
    // to be given to read from it.
    if (call.operands.size() > 1) {
        if (Status read = read_input(call.operands[1], io.in, content); !read)
            return fail(io, read.error());
        if (Status ok = check_profile_content(content); !ok)
            return fail(io, ok.error());
    }
    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    // The content is moved into the new profile and not used again. The profile starts off, so
    // finish is told not to sync.
    const commands::ActionOutcome created = commands::create_profile(session.state(), name, std::move(content));
    return finish(io, session, false, "Added " + name + " (" + created.added_id + "), off");
}

int run_set(const Invocation& call, Io& io)
{
    std::string content;
    // With the name alone the content comes from standard input, unlike 'add'. It is read and
    // checked before the store is opened, so a slow writer does not hold the lock.
    if (Status read = read_input(call.operands.size() > 1 ? call.operands[1] : "-", io.in, content); !read)
        return fail(io, read.error());
    if (Status ok = check_profile_content(content); !ok)
        return fail(io, ok.error());
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    // The next refresh would replace what is set here.
    if (is_remote(session.state().profiles[index]))
        return fail(io, name_of(session, index) + " is a remote profile: its content is the last download of its URL");
    // Only a profile that is on can change the composed text, so one that is off can be edited
    // even when the hosts file cannot be read.
    if (profile_checked(session.state().profiles[index])) {
        if (Status read = session.read_base(); !read)
            return fail(io, read.error());
    }
    const bool sync = commands::set_content(session.state(), index, std::move(content)).reaches_hosts;
    return finish(io, session, sync, "Saved " + name_of(session, index));
}

int run_rename(const Invocation& call, Io& io)
{
    std::string new_name;
    if (Status ok = checked_profile_name(call.operands[1], new_name); !ok)
        return fail(io, ok.error());
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    const std::string old_name = name_of(session, index);
    if (new_name == old_name) {
        io.out << old_name << " already has that name\n";
        return EXIT_DONE;
    }
    // Read whether the profile is on or off, because its markers carry its name and can stand in
    // the base text, where the rename has to reach them.
    if (Status read = session.read_base(); !read)
        return fail(io, read.error());
    const bool sync = commands::rename_profile(session.state(), index, new_name).reaches_hosts;
    return finish(io, session, sync, "Renamed " + old_name + " to " + new_name);
}

int run_duplicate(const Invocation& call, Io& io)
{
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    // The default name goes through the same check as a typed one, since adding " (Copy)" could
    // break a rule the original name keeps.
    const std::string proposal = call.operands.size() > 1 ? call.operands[1] : name_of(session, index) + " (Copy)";
    std::string name;
    if (Status ok = checked_profile_name(proposal, name); !ok)
        return fail(io, ok.error());
    const commands::ActionOutcome copied = commands::duplicate_profile(session.state(), index, name);
    return finish(io, session, false, "Added " + name + " (" + copied.added_id + "), off");
}

int run_remove(const Invocation& call, Io& io)
{
    StoreSession session;
    std::size_t index = 0;
    if (const int opened = open_with_profile(io, session, call.operands[0], index); opened != EXIT_DONE)
        return opened;
    // Name and state are taken before the deletion; afterwards the index no longer stands for this
    // profile, while the message and the sync decision still need both.
    const std::string name = name_of(session, index);
    const bool enabled = profile_checked(session.state().profiles[index]);
    if (enabled) {
        if (Status read = session.read_base(); !read)
            return fail(io, read.error());
    }
    // --yes answers the window's second question: take its entries out of the hosts file as well.
    commands::delete_profile(session.state(), index, !call.yes);
    // The note on preserved lines appears only for a profile that was on and removed without
    // --yes. One that was off has no lines of its own in the file, and its removal changes just
    // the store.
    std::string done = "Removed " + name;
    if (enabled && !call.yes)
        done += "; its lines stay in " + std::string(HOSTS_FILE) + " under '# Preserved from deleted profile: " + name +
                "' (--yes removes them too)";
    return finish(io, session, enabled, done);
}

int run_apply(const Invocation&, Io& io)
{
    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    if (Status read = session.read_base(); !read)
        return fail(io, read.error());
    // The store is not saved, as nothing in it changed; it is opened for a change to hold the
    // lock, which keeps another command from writing the file in between.
    if (Status synced = sync_hosts(session.state().compose(), session.lock()); !synced)
        return fail(io, std::string(HOSTS_FILE) + " was not written: " + synced.error());
    io.out << "Wrote " << HOSTS_FILE << '\n';
    return EXIT_DONE;
}

int run_import(const Invocation& call, Io& io)
{
    std::string text;
    if (Status read = read_input(call.operands[0], io.in, text); !read)
        return fail(io, read.error());
    ProfileList records;
    std::size_t replaced_escapes = 0;
    if (Status ok = imported_records(text, records, replaced_escapes); !ok)
        return fail(io, "nothing was imported: " + ok.error());

    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    AppState& state = session.state();

    // Asked before the import, while the state still has the old records to compare with. An
    // import that moves no markers does not need the hosts file to be readable.
    if (commands::import_moves_markers(state, records, call.replace)) {
        if (Status read = session.read_base(); !read)
            return fail(io, read.error());
    }
    const commands::ImportOutcome imported = commands::import_profiles(state, std::move(records), call.replace);
    const std::size_t added = imported.added;
    std::string skipped;
    // The profiles left alone because of their id are joined with commas, as in "home, work", for
    // the message below.
    for (const std::string& kept : imported.kept) {
        skipped += skipped.empty() ? "" : ", ";
        skipped += kept;
    }

    // One new profile and one left alone give "Imported 1 new profile; kept the store's own home
    // (same id; ...)". With --replace the replaced count is shown even when it is 0.
    std::string done = "Imported " + std::to_string(added) + " new profile" + (added == 1 ? "" : "s");
    if (call.replace)
        done += ", replaced " + std::to_string(imported.replaced);
    if (!skipped.empty())
        done += "; kept the store's own " + skipped + " (same id; --replace takes the file's)";
    // Reported because the stored text then differs from what the file spelled out, though the
    // import itself succeeded.
    if (replaced_escapes != 0)
        done += "; " + std::to_string(replaced_escapes) + " \\u escape" + (replaced_escapes == 1 ? "" : "s") +
                " of half a surrogate pair read as U+FFFD (\xEF\xBF\xBD)";
    return finish(io, session, imported.action.reaches_hosts, done);
}

}  // namespace corvane::cli
