// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "remote/remote_source_fetcher.h"
#include "writer/protocol/protocol.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvane::ui {

// Everything about App's surroundings that a test must replace. The shipped values are set by
// run_window only.
struct AppConfig {
    std::string store_path;  // DATA_FILE
    // Root's data folder, open (DataFolder::guarded_fd): the store, its lock and the history are then
    // reached relative to it without following links. -1: by path, as the user's own window does.
    int data_folder_fd = -1;
    std::string hosts_path;   // HOSTS_FILE
    std::string socket_path;  // SOCKET_PATH
    std::chrono::milliseconds save_delay{};
    std::chrono::milliseconds probe_interval{};
    // How long the store must stay quiet after a change by another program before it is read.
    std::chrono::milliseconds store_settle_delay{100};
    uid_t trusted_helper_uid = 0;  // the helper runs as root
    // How long a sync waits for the helper's answer, and after how long the status bar calls it slow.
    std::chrono::milliseconds answer_deadline{writer::ANSWER_DEADLINE_MS};
    std::chrono::milliseconds slow_after{1000};
    // The close path's limit for the last text and the stop word.
    std::chrono::milliseconds close_deadline{3000};
    // Remote profiles: what downloads them, and the clock their refresh times are kept in (seconds since
    // the epoch). Empty: over the network, by the system clock.
    std::function<std::unique_ptr<RemoteSourceFetcher>()> remote_fetcher;
    std::function<std::int64_t()> wall_clock;
    // Started in the tray (`corvane --tray`, at login): the helper, which asks for the administrator
    // password, is started when the window is first shown or the first change is written, not at once.
    bool start_helper_at_once = true;
};

}  // namespace corvane::ui
