// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/sync.h"

#include "cli/history_record.h"
#include "cli/installed_helper.h"
#include "cli/temporary_helper.h"
#include "core/base/constants.h"
#include "writer/client/one_shot_writer.h"
#include "writer/protocol/protocol.h"

#include <unistd.h>

#include <chrono>

namespace corvane::cli {

Status send_to_helper(const writer::HelperClient& helper, std::string_view text)
{
    // The helper answers once the text is on disk (or why it is not), so success means written.
    const writer::SendResult sent = helper.send_text(text, std::chrono::milliseconds(writer::ANSWER_DEADLINE_MS));
    if (sent)
        return Status{};
    return failure(sent.error().kind == writer::SendError::Kind::refused
                       ? "the helper did not write /etc/hosts: " + sent.error().description
                       : sent.error().description);
}

writer::HelperClient system_helper()
{
    return writer::HelperClient(std::string(SOCKET_PATH), 0);
}

HelperState helper_state()
{
    HelperState state;
    const Status probed = system_helper().probe();
    state.trusted = probed.has_value();
    // A refused or missing socket is described by its errno; anything else came from a listener
    // that is not the root helper.
    state.running = probed.has_value() || probed.error().rfind("[Errno ", 0) != 0;
    state.detail = error_text(probed);
    return state;
}

namespace {

// The ways a text can reach /etc/hosts, in the order they are tried.
enum class Route { running_helper, as_root, password };

Route choose_route()
{
    if (system_helper().probe())
        return Route::running_helper;
    return ::geteuid() == 0 ? Route::as_root : Route::password;
}

// Through the running, trusted helper (the window's).
class RunningHelper final : public commands::SyncTransport {
public:
    Status send(std::string_view text) override { return send_to_helper(system_helper(), text); }
};

// Root needs no password, but this process maps far more than the helper (the store, the history's
// compression, the remote fetcher): the installed helper writes the text in a process of its own, which
// finishes what a killed helper left and writes through the journal, and its refusal is said as is.
class AsRoot final : public commands::SyncTransport {
public:
    Status prepare() override
    {
        if (Status installed = installed_helper_path(helper_path_); !installed)
            return failure(installed.error() + "; as root, corvanectl writes " + std::string(HOSTS_FILE) +
                           " only through the installed helper");
        return Status{};
    }
    Status send(std::string_view text) override
    {
        const writer::SendResult written =
            writer::write_through_helper(helper_path_, text, std::chrono::milliseconds(writer::ANSWER_DEADLINE_MS));
        if (!written)
            return failure(written.error().description);
        return Status{};
    }

private:
    std::string helper_path_;
};

// Through the installed helper, started by pkexec for this one text; the lock is released before
// the password prompt.
class PasswordHelper final : public commands::SyncTransport {
public:
    explicit PasswordHelper(StoreLock& lock) : lock_(lock) {}
    Status prepare() override
    {
        if (Status installed = installed_helper_path(helper_path_); !installed)
            return failure("no Corvane helper is running, and " + installed.error() +
                           "; start the Corvane window, or run an installed corvanectl");
        lock_.release();
        return Status{};
    }
    Status send(std::string_view text) override { return sync_through_temporary_helper(helper_path_, text); }

private:
    StoreLock& lock_;
    std::string helper_path_;
};

Status write_hosts(Route route, std::string_view text, StoreLock& lock, std::string_view cause)
{
    commands::HostsSync pipeline = hosts_sync();
    switch (route) {
    case Route::running_helper: {
        RunningHelper helper;
        return pipeline.sync_now(text, cause, helper);
    }
    case Route::as_root: {
        AsRoot root;
        return pipeline.sync_now(text, cause, root);
    }
    case Route::password:
        break;
    }
    PasswordHelper helper(lock);
    return pipeline.sync_now(text, cause, helper);
}

}  // namespace

SavedAndSynced save_and_sync(std::string_view text, StoreLock& lock, const std::function<Status()>& save_store,
                             std::string_view cause)
{
    SavedAndSynced result;
    const Route route = choose_route();
    if (route == Route::password) {
        result.saved = save_store();
        if (!result.saved)
            return result;
        result.synced = write_hosts(route, text, lock, cause);
    } else {
        result.synced = write_hosts(route, text, lock, cause);
        result.saved = save_store();
        if (!result.saved && result.synced)
            result.saved = failure(result.saved.error() + "; " + std::string(HOSTS_FILE) + " already holds the change");
    }
    return result;
}

Status sync_hosts(std::string_view text, StoreLock& lock, std::string_view cause)
{
    return save_and_sync(
               text, lock, [] { return Status{}; }, cause)
        .synced;
}

std::string pending_until_apply(std::string_view what)
{
    return ". Pending for " + std::string(HOSTS_FILE) + ": " + std::string(what) +
           ". Run 'corvanectl apply' to write it.";
}

}  // namespace corvane::cli
