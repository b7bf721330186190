// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/store/profile.h"
#include "core/store/store_lock.h"
#include "core/store/store_stamp.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct StoreLoad {
    ProfileList profiles;
    // User-facing lines saying what was wrong with the file and what was done about it; empty for a
    // clean load or a missing file.
    std::vector<std::string> notes;
};

// The profile store file (DATA_FILE). Writes go through a temporary file in the same folder that is
// flushed and renamed over the store, so a crash or a full disk never leaves a half-written store.
// A file that could not be used as it stands (unreadable, or records that had to be dropped or
// repaired) is copied aside as "<path>.corrupt-<YYYYMMDD-HHMMSS>" before the first save over it.
// A file that is not a regular file (a FIFO, a device) or is larger than STORE_MAX_BYTES is refused
// without waiting on it or reading it whole.
class ProfileStore {
public:
    // By path: a link at path is followed (a user's store kept in a dotfiles folder). With folder_fd
    // (root's data folder, see DataFolder::guarded_fd), the store is the last component of path inside
    // that folder, and it, its lock and its copies are reached relative to the folder without
    // following any link; path then only names it in messages.
    explicit ProfileStore(std::string path, int folder_fd = -1);

    const std::string& path() const { return path_; }

    // Takes the store's lock (StoreLock), beside the store in the same way the store is reached.
    Status lock(StoreLock& lock, std::chrono::milliseconds wait = std::chrono::seconds(5)) const;
    // The store file's stamp, reached in the same way.
    StoreStamp stamp() const;

    // load_data. Never fails: what cannot be used is reported in notes.
    StoreLoad load();

    // save_data. On failure returns the description; the caller prints
    // "Error saving data: " + description on standard output.
    // before_replace, when given, runs once the new text is on disk and before it takes the store's
    // place: a caller that must not change the store before something else has happened waits there,
    // and the long write and its flush overlap that wait.
    Status save(const ProfileList& profiles, const std::function<void()>& before_replace = {});

    // Where the unusable original was copied, once that has happened.
    const std::optional<std::string>& kept_aside_path() const { return kept_aside_path_; }

private:
    // Copies the unusable original to a fresh "<path>.corrupt-..." name; never overwrites a file.
    Status keep_original_aside();

    // Opens the store for reading without waiting on a FIFO; -1 with errno set on failure.
    int open_for_reading() const;

    std::string path_;
    int folder_fd_ = -1;
    std::string name_;  // path_'s last component, used relative to folder_fd_
    bool keep_aside_before_save_ = false;
    std::optional<std::string> kept_aside_path_;
};

class TextSink;

// The store text in its exact layout: {"profiles": [...]}, two-space indent, non-ASCII as itself,
// NaN / Infinity / -Infinity as bare words, no final line feed.
void write_store(TextSink& out, const ProfileList& profiles);
// write_store as one string, for a caller that needs the text itself rather than a file of it.
std::string dump_store(const ProfileList& profiles);

// The largest store read: about 30 times a store holding a 200,000-line block list, and far below
// what would exhaust memory once parsed.
inline constexpr std::size_t STORE_MAX_BYTES = std::size_t{256} << 20;

// The size of the pieces in which a store goes to a file or stream.
inline constexpr std::size_t STORE_WRITE_PIECE = 256 * 1024;

}  // namespace corvane
