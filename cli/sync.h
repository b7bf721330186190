// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/store/store_lock.h"
#include "writer/client/helper_client.h"

#include <functional>
#include <string>
#include <string_view>

namespace corvane::cli {

// The one place that hands a hosts text to the helper.
Status send_to_helper(const writer::HelperClient& helper, std::string_view text);

// The helper at SOCKET_PATH, trusted only when the kernel reports it running as root.
writer::HelperClient system_helper();

struct HelperState {
    bool running = false;  // something listens on the socket
    bool trusted = false;  // and it is the root helper
    std::string detail;    // why not, when not
};
HelperState helper_state();

// Writes text over /etc/hosts: through the running, trusted helper (the window's) when there is one;
// otherwise, as root, by the installed helper run for this one text (its one-shot mode); otherwise through the
// installed helper, started by pkexec for this one text and stopped again. The store lock is released before pkexec may
// ask for a password, so the window's saves never wait on the prompt. On failure, the reason. A written text is kept in
// the hosts file's history with `cause` (the command line as given when empty); before the first write ever, the file
// as found is kept as the original.
Status sync_hosts(std::string_view text, StoreLock& lock, std::string_view cause = {});

struct SavedAndSynced {
    Status saved = Status{};   // the store, by save_store
    Status synced = Status{};  // /etc/hosts, as sync_hosts
};

// A change of the store that reaches /etc/hosts: saves the store with save_store and writes text as
// sync_hosts does, in the order that keeps the two in step when this process is killed on the way.
// The store takes its new text only once the helper has answered, with the lock held throughout, so a
// kill before that leaves the store as it was, matching the file. A failed write
// still saves the store (the change is the user's; the failure is said). When a password has to be
// asked for, the store is saved first, as before: the lock is released for the prompt, and a save
// after it could overwrite what the window saved meanwhile.
// What a writing command adds to its failure when the store changed and /etc/hosts could not follow:
// what is pending, and the command that writes it (apply composes the file from the store).
std::string pending_until_apply(std::string_view what);

// save_store gets a wait to run before the saved text takes the store's place (see ProfileStore::save):
// it is written and flushed while the helper writes /etc/hosts, and replaces the store only once the
// helper has answered.
using StoreSave = std::function<Status(const std::function<void()>& before_replace)>;
SavedAndSynced save_and_sync(std::string_view text, StoreLock& lock, const StoreSave& save_store,
                             std::string_view cause = {});

}  // namespace corvane::cli
