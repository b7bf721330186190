// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The verbs of remote profiles: 'add NAME --url URL' and 'refresh [NAME]'.

#include "cli/exit_status.h"
#include "cli/name_rules.h"
#include "cli/profile_ref.h"
#include "cli/remote_download.h"
#include "cli/store_session.h"
#include "cli/sync.h"
#include "cli/verbs.h"
#include "commands/apply_remote_refresh.h"
#include "core/base/constants.h"
#include "core/remote/remote_profile.h"
#include "core/remote/remote_url.h"

#include <ctime>
#include <ostream>

namespace corvane::cli {

namespace {

std::int64_t now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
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
    if (!commands::download_succeeded(outcome))
        io.err << "corvanectl: warning: the first download of " << name
               << " did not succeed; its content stays empty until one does ('corvanectl refresh " << name
               << "' tries again now)\n";
    return EXIT_DONE;
}

namespace {

// The remote profiles a refresh downloads: the one named, or every remote profile.
struct RefreshTargets {
    std::vector<std::string> ids;
    std::vector<RemoteSource> sources;
};

Result<RefreshTargets> refresh_targets(const ProfileList& profiles, const std::vector<std::string>& operands)
{
    RefreshTargets targets;
    if (!operands.empty()) {
        std::size_t index = 0;
        if (Status found = find_profile_index(profiles, operands[0], index); !found)
            return failure(found.error());
        const std::optional<RemoteSource> source = remote_source(profiles[index]);
        if (!source)
            return failure(std::string(display_name(profiles[index])) + " is not a remote profile");
        targets.ids.emplace_back(profile_id(profiles[index]));
        targets.sources.push_back(*source);
        return targets;
    }
    for (const Profile& p : profiles) {
        if (std::optional<RemoteSource> source = remote_source(p)) {
            targets.ids.emplace_back(profile_id(p));
            targets.sources.push_back(std::move(*source));
        }
    }
    return targets;
}

// The base text is needed only to sync; it is read before anything changes, so a failure changes nothing.
Status read_base_if_synced(StoreSession& session, const std::vector<std::string>& ids)
{
    const AppState& state = session.state();
    for (const std::string& id : ids) {
        const Profile* p = state.find_profile(id);
        if (p != nullptr && profile_checked(*p))
            return session.read_base();
    }
    return {};
}

// What applying the downloads came to: the report for the terminal, and whether to sync.
struct AppliedDownloads {
    std::string report;
    bool sync = false;
    bool all_good = true;
};

AppliedDownloads apply_downloads(AppState& state, const RefreshTargets& targets,
                                 const std::vector<FetchOutcome>& outcomes)
{
    AppliedDownloads applied;
    for (std::size_t i = 0; i < targets.ids.size(); ++i) {
        const commands::AppliedRefresh refresh =
            commands::apply_remote_refresh(state, targets.ids[i], targets.sources[i].url, outcomes[i], now());
        if (refresh.fate == commands::AppliedRefresh::Fate::Gone)
            continue;  // removed while the download ran
        applied.all_good = applied.all_good && commands::download_succeeded(outcomes[i]);
        applied.report += refresh.profile_name + ": " + outcomes[i].message + "\n";
        if (refresh.needs_sync()) {
            applied.sync = true;
            // Conflicts are asked about only when a profile is switched on; a refresh says when it brought some.
            applied.report +=
                commands::more_conflicts_line(refresh.conflicts_before.lines, refresh.conflicts_after.lines);
        }
    }
    return applied;
}

}  // namespace

int run_refresh(const Invocation& call, Io& io)
{
    // A first look without the lock, to learn what to download; the lock is taken only afterwards.
    std::vector<std::string> notes;
    const ProfileList profiles = read_profiles(notes);
    if (!notes.empty())
        return fail(io, notes.front() + " Nothing was changed; open Corvane to repair it.");
    const Result<RefreshTargets> targets = refresh_targets(profiles, call.operands);
    if (!targets)
        return fail(io, targets.error());
    if (targets->sources.empty()) {
        io.out << "No remote profiles\n";
        return EXIT_DONE;
    }

    const std::vector<FetchOutcome> outcomes = download_now(targets->sources);

    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    if (Status read = read_base_if_synced(session, targets->ids); !read)
        return fail(io, read.error());
    AppState& state = session.state();
    const AppliedDownloads applied = apply_downloads(state, *targets, outcomes);

    // With a sync, the store is saved once the hosts file holds the text (see save_and_sync).
    const SavedAndSynced result = applied.sync
                                      ? save_and_sync(state.compose(), session.lock(), [&](const std::function<void()>& wait) { return session.save(wait); })
                                      : SavedAndSynced{session.save(), Status{}};
    if (!result.saved)
        return fail(io, result.saved.error());
    if (!result.synced) {
        io.out << applied.report;
        return fail(io, "the refresh was saved, but " + std::string(HOSTS_FILE) +
                            " was not written: " + result.synced.error() + pending_until_apply("the refreshed lists"));
    }
    session.lock().release();
    io.out << applied.report;
    if (!applied.all_good)
        return fail(io, "not every download succeeded; those profiles keep their last good content");
    return EXIT_DONE;
}

}  // namespace corvane::cli
