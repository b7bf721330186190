// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <chrono>
#include <string>

namespace corvane {

// The advisory lock that every read-modify-write of the profile store holds: the window, corvanectl
// and any tool of ours. It is a flock on "<store path>.lock" beside the store, not on the store
// itself, because the store is replaced by rename and a lock on the old file would guard nothing.
// Released when the object goes out of scope.
class StoreLock {
public:
    StoreLock() = default;
    ~StoreLock();
    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Waits up to `wait` for the lock. Fails with a user-facing description when the lock file
    // cannot be opened or another holder keeps it longer than that.
    static Status acquire(const std::string& store_path, StoreLock& lock,
                          std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The same for the store `store_name` inside the open folder folder_fd (root's data folder): the
    // lock file is opened relative to it. store_path names the store in messages.
    static Status acquire_at(int folder_fd, const std::string& store_name, const std::string& store_path,
                             StoreLock& lock, std::chrono::milliseconds wait = std::chrono::seconds(5));

    bool held() const { return fd_ >= 0; }
    void release();

    static std::string lock_path(const std::string& store_path) { return store_path + ".lock"; }

private:
    static Status take(int fd, const std::string& path, StoreLock& lock, std::chrono::milliseconds wait);

    int fd_ = -1;
};

}  // namespace corvane
