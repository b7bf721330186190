// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// How often a remote profile is fetched again while the window runs.
enum class RefreshInterval { Off, Hourly, Daily, Weekly };

std::string_view interval_word(RefreshInterval every);  // "off", "hourly", "daily", "weekly"
std::optional<RefreshInterval> parse_interval(std::string_view word);
std::int64_t interval_seconds(RefreshInterval every);  // 0 for Off

// What a remote profile remembers about where its content comes from. It lives in the record's
// "remote" member, so an older Corvane carries it along untouched and sees an ordinary profile.
struct RemoteSource {
    std::string url;
    RefreshInterval every = RefreshInterval::Daily;
    // Accept only lines that send names nowhere (0.0.0.0, 127.0.0.1, ::, ::1), so a list can block
    // names but never redirect them.
    bool block_list = true;
    // Validators of the last good download, sent back so an unchanged list costs nothing.
    std::string etag;
    std::string last_modified;
    std::int64_t last_attempt = 0;   // seconds since the epoch; 0 = never tried
    std::int64_t last_success = 0;   // last download that passed the checks (or was unchanged)
    std::string last_result;         // one user-facing line about the last attempt
    std::int64_t dropped_lines = 0;  // lines the last good download lost to the block-list rule
    int failures = 0;                // failed attempts since the last success, for the back-off

    bool operator==(const RemoteSource&) const = default;
};

bool is_remote(const Profile& p);
// Absent, or not an object with a string "url": nullopt. Members of the wrong type read as defaults.
std::optional<RemoteSource> remote_source(const Profile& p);
// Writes every member of source into "remote", keeping members this version does not know.
void set_remote_source(Profile& p, const RemoteSource& source);
// Turns a remote profile into an ordinary one that keeps its last good content.
void make_local(Profile& p);
// An ordinary record ("id", "name", "content" empty, "checked" false) followed by "remote".
Profile make_remote_profile(std::string name, const RemoteSource& source);

}  // namespace corvane
