// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The verbs of remote profiles: 'add NAME --url URL' and 'refresh [NAME]'.

#include "core/base/constants.h"
#include "cli/exit_status.h"
#include "cli/name_rules.h"
#include "cli/profile_ref.h"
#include "cli/remote_download.h"
#include "core/remote/remote_profile.h"
#include "core/remote/remote_url.h"
#include "cli/store_session.h"
#include "cli/sync.h"
#include "cli/verbs.h"

#include <ctime>
#include <ostream>

namespace corvane::cli {

namespace {

std::int64_t now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool succeeded(const FetchOutcome& outcome)
{
    return outcome.kind == FetchOutcome::Kind::Updated || outcome.kind == FetchOutcome::Kind::Unchanged;
}

std::size_t conflict_count(const AppState& state, std::size_t index)
{
    const EnableConflicts conflicts = state.enable_conflicts(index);
    std::size_t count = conflicts.base.size();
    for (const ProfileConflicts& group : conflicts.profiles)
        count += group.conflicts.size();
    return count;
}

}  // namespace

int run_add_remote(const Invocation& call, Io& io)
{
    std::string name;
    if (Status ok = checked_profile_name(call.operands[0], name); !ok)
        return fail(io, ok.error());
    if (const std::string problem = remote_url_problem(call.url); !problem.empty())
        return fail(io, "cannot use that URL: " + problem);
    RemoteSource source;
    source.url = call.url;
    if (!call.every.empty())
        source.every = parse_interval(call.every).value_or(source.every);
    source.block_list = !call.no_block_list;

    // Downloaded before the lock is taken: a slow server must not hold up the window's saves.
    const FetchOutcome outcome = download_now({source}).front();

    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    Profile profile = make_remote_profile(name, source);
    apply_fetch_outcome(profile, outcome, now());
    const std::string id(profile_id(profile));
    session.state().profiles.push_back(std::move(profile));
    if (Status saved = session.save(); !saved)
        return fail(io, saved.error());
    session.lock().release();
    io.out << "Added " << name << " (" << id << "), off, from " << source.url << ": " << outcome.message << '\n';
    // The profile stays: the window tries again on its schedule, and 'refresh' tries at once.
    if (!succeeded(outcome))
        io.err << "corvanectl: warning: the first download of " << name
               << " did not succeed; its content stays empty until one does ('corvanectl refresh " << name
               << "' tries again now)\n";
    return EXIT_DONE;
}

int run_refresh(const Invocation& call, Io& io)
{
    // A first look without the lock, to learn what to download; the lock is taken only afterwards.
    std::vector<std::string> notes;
    const ProfileList profiles = read_profiles(notes);
    if (!notes.empty())
        return fail(io, notes.front() + " Nothing was changed; open Corvane to repair it.");
    std::vector<std::string> ids;
    std::vector<RemoteSource> sources;
    if (!call.operands.empty()) {
        std::size_t index = 0;
        if (Status found = find_profile_index(profiles, call.operands[0], index); !found)
            return fail(io, found.error());
        const std::optional<RemoteSource> source = remote_source(profiles[index]);
        if (!source)
            return fail(io, std::string(display_name(profiles[index])) + " is not a remote profile");
        ids.emplace_back(profile_id(profiles[index]));
        sources.push_back(*source);
    } else {
        for (const Profile& p : profiles) {
            if (std::optional<RemoteSource> source = remote_source(p)) {
                ids.emplace_back(profile_id(p));
                sources.push_back(std::move(*source));
            }
        }
    }
    if (sources.empty()) {
        io.out << "No remote profiles\n";
        return EXIT_DONE;
    }

    const std::vector<FetchOutcome> outcomes = download_now(sources);

    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    AppState& state = session.state();
    // The base text is needed only to sync; read it first so a failure changes nothing.
    bool any_enabled = false;
    for (const std::string& id : ids)
        any_enabled = any_enabled || (state.find_profile(id) != nullptr && profile_checked(*state.find_profile(id)));
    if (any_enabled) {
        if (Status read = session.read_base(); !read)
            return fail(io, read.error());
    }

    bool sync = false;
    bool all_good = true;
    std::string report;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Profile* p = state.find_profile(ids[i]);
        if (p == nullptr)
            continue;  // removed while the download ran
        const std::size_t index = static_cast<std::size_t>(p - state.profiles.data());
        const bool enabled = profile_checked(*p);
        const std::size_t conflicts_before = enabled ? conflict_count(state, index) : 0;
        const bool changed = apply_fetch_outcome(state.profiles[index], outcomes[i], now());
        all_good = all_good && succeeded(outcomes[i]);
        report += std::string(display_name(state.profiles[index])) + ": " + outcomes[i].message + "\n";
        if (changed && enabled) {
            sync = true;
            // Conflicts are asked about only when a profile is switched on; a refresh says when it brought some.
            const std::size_t conflicts_after = conflict_count(state, index);
            if (conflicts_after > conflicts_before)
                report += "  it now maps names that " + std::to_string(conflicts_after - conflicts_before) +
                          " more line" + (conflicts_after - conflicts_before == 1 ? "" : "s") +
                          " in force map too\n";
        }
    }

    // With a sync, the store is saved once the hosts file holds the text (see save_and_sync).
    const SavedAndSynced result =
        sync ? save_and_sync(state.compose(), session.lock(), [&] { return session.save(); })
             : SavedAndSynced{session.save(), Status{}};
    if (!result.saved)
        return fail(io, result.saved.error());
    if (!result.synced) {
        io.out << report;
        return fail(io, "the refresh was saved, but " + std::string(HOSTS_FILE) + " was not written: " +
                            result.synced.error() + pending_until_apply("the refreshed lists"));
    }
    session.lock().release();
    io.out << report;
    if (!all_good)
        return fail(io, "not every download succeeded; those profiles keep their last good content");
    return EXIT_DONE;
}

}  // namespace corvane::cli
