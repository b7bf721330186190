// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/hosts/app_state.h"
#include "core/store/data_folder.h"
#include "core/store/profile_store.h"
#include "core/store/store_lock.h"

#include <string>
#include <vector>

namespace corvane::cli {

// One change of the store, on the same file and lock as the window: the lock is taken before the
// store is read and is held until the change is written (and synced, unless syncing has to wait
// for a password: see sync_hosts).
class StoreSession {
public:
    StoreSession();

    // Creates and opens the data folder (as root only its own, see DataFolder), takes the lock and
    // loads the store. A store that could not be used as it stands is refused: a change written over
    // it would drop what could not be read.
    Status open_for_change();

    // The base text of /etc/hosts as it is now. Fails when the file cannot be read: a sync would
    // then write the error line over its unread lines.
    Status read_base();

    // before_replace: see ProfileStore::save.
    Status save(const std::function<void()>& before_replace = {});

    AppState& state() { return state_; }
    StoreLock& lock() { return lock_; }

private:
    DataFolder folder_;
    ProfileStore store_;
    StoreLock lock_;
    AppState state_;
};

// The profiles for a command that only reads: no lock (the store is replaced by rename, so a reader
// sees one whole version) and no folder created. Problems with the file or its folder come back as
// notes.
ProfileList read_profiles(std::vector<std::string>& notes);

}  // namespace corvane::cli
