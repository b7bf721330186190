// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/hosts/profile_merge.h"
#include "core/store/profile_store.h"
#include "core/store/store_stamp.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::ui {

// The window's side of the shared profile store. Other programs (corvanectl, a sync tool, the user's
// editor) may write it at any time, so every read-modify-write holds the store lock, and a save first
// merges whatever changed since the version this window last read (the merge base). Changes made by
// others while the window is open are announced through changed_outside().
class StoreSync final : public QObject {
    Q_OBJECT

public:
    // folder_fd: see ProfileStore (root's data folder, or -1 to work by path).
    StoreSync(std::string path, int folder_fd, std::chrono::milliseconds settle_delay, QObject* parent = nullptr);

    ProfileStore& store() { return store_; }

    // The store as it is now; it becomes the merge base, and watching starts.
    StoreLoad load();

    struct SaveResult {
        Status status = Status{};
        // Set when the store had changed: what was written is merged->profiles, which the caller
        // takes over as its list.
        std::optional<ProfileMerge> merged;
        std::vector<std::string> notes;
    };
    // Lock, read the store if it changed since the last read, merge, write, unlock.
    SaveResult save(const ProfileList& ours);

    struct OutsideChange {
        // Ours merged with theirs; ours itself when ours was unchanged since the last read.
        std::optional<ProfileMerge> merged;
        std::vector<std::string> notes;
    };
    // Reads a change announced by changed_outside() and merges `ours` (with every pending edit) into
    // it. Nothing when the store is as last read or written; a lock held elsewhere makes it try again
    // later by itself.
    OutsideChange take_outside_change(const ProfileList& ours);

    // Looks at the store again after the settle delay (a modal dialog was open, for instance).
    void check_again_later() { settle_.start(); }

signals:
    // The store may have been changed by another program; take_outside_change() tells.
    void changed_outside();

private:
    void watch();
    void on_watched_path_changed();
    // After a successful write or read: what the store now holds as far as this window knows.
    void remember(const ProfileList& profiles, const StoreStamp& stamp);

    std::string path_;
    ProfileStore store_;
    ProfileList base_;  // each text as its digest
    StoreStamp stamp_;
    QFileSystemWatcher watcher_;
    // Editors and sync tools write in bursts; one look after the burst is enough.
    QTimer settle_;
};

}  // namespace corvane::ui
