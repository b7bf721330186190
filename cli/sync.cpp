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
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <thread>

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

// Runs `ended` once the text's send has ended, written or not.
class SendEndTold final : public commands::SyncTransport {
public:
    SendEndTold(commands::SyncTransport& transport, const std::function<void()>& ended)
        : transport_(transport), ended_(ended)
    {
    }
    Status prepare() override { return transport_.prepare(); }
    Status send(std::string_view text) override
    {
        Status sent = transport_.send(text);
        if (ended_)
            ended_();
        return sent;
    }

private:
    commands::SyncTransport& transport_;
    const std::function<void()>& ended_;
};

Status write_hosts(Route route, std::string_view text, StoreLock& lock, std::string_view cause,
                   const std::function<void()>& send_ended = {})
{
    commands::HostsSync pipeline = hosts_sync();
    auto sync = [&](commands::SyncTransport& transport) {
        SendEndTold told(transport, send_ended);
        return pipeline.sync_now(text, cause, told);
    };
    switch (route) {
    case Route::running_helper: {
        RunningHelper helper;
        return sync(helper);
    }
    case Route::as_root: {
        AsRoot root;
        return sync(root);
    }
    case Route::password:
        break;
    }
    PasswordHelper helper(lock);
    return sync(helper);
}

// The store's save on a thread of its own, waiting before its new text takes the store's place until
// the send has ended; the wait is released, and the thread joined, however this scope ends.
class StoreSaveBeside {
public:
    explicit StoreSaveBeside(const StoreSave& save_store)
        : ended_future_(ended_.get_future()), thread_([this, &save_store] {
              try {
                  saved_ = save_store([this] { ended_future_.wait(); });
              } catch (const std::bad_alloc&) {
                  saved_ = failure("out of memory while saving the profiles");
              }
          })
    {
    }
    ~StoreSaveBeside() { finish(); }
    StoreSaveBeside(const StoreSaveBeside&) = delete;
    StoreSaveBeside& operator=(const StoreSaveBeside&) = delete;

    void send_ended()
    {
        std::call_once(ended_once_, [this] { ended_.set_value(); });
    }
    Status finish()
    {
        send_ended();
        if (thread_.joinable())
            thread_.join();
        return saved_;
    }

private:
    std::promise<void> ended_;
    std::future<void> ended_future_;
    std::once_flag ended_once_;
    Status saved_ = Status{};
    std::thread thread_;
};

}  // namespace

SavedAndSynced save_and_sync(std::string_view text, StoreLock& lock, const StoreSave& save_store,
                             std::string_view cause)
{
    SavedAndSynced result;
    const Route route = choose_route();
    if (route == Route::password) {
        result.saved = save_store({});
        if (!result.saved)
            return result;
        result.synced = write_hosts(route, text, lock, cause);
    } else {
        StoreSaveBeside save(save_store);
        result.synced = write_hosts(route, text, lock, cause, [&save] { save.send_ended(); });
        result.saved = save.finish();
        if (!result.saved && result.synced)
            result.saved = failure(result.saved.error() + "; " + std::string(HOSTS_FILE) + " already holds the change");
    }
    return result;
}

Status sync_hosts(std::string_view text, StoreLock& lock, std::string_view cause)
{
    return write_hosts(choose_route(), text, lock, cause);
}

std::string pending_until_apply(std::string_view what)
{
    return ". Pending for " + std::string(HOSTS_FILE) + ": " + std::string(what) +
           ". Run 'corvanectl apply' to write it.";
}

}  // namespace corvane::cli
