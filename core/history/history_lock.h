// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/history/history_folder.h"

#include <chrono>

namespace corvane::history {

// The lock every change of the history holds (the window and corvanectl both record): a flock on
// "index.json.lock" in the history folder, opened relative to the folder and never through a link.
// Released when the object goes out of scope.
class HistoryLock {
public:
    HistoryLock() = default;
    ~HistoryLock();
    HistoryLock(const HistoryLock&) = delete;
    HistoryLock& operator=(const HistoryLock&) = delete;

    // Waits up to `wait` (none: one try). Fails with a user-facing description naming this lock.
    static Status acquire(const HistoryFolder& folder, HistoryLock& lock,
                          std::chrono::milliseconds wait = std::chrono::seconds(5));

    void release();

private:
    int fd_ = -1;
};

}  // namespace corvane::history
