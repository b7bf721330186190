// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_update.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The verdict on a downloaded body, before anything of it can reach the system file.
struct ContentCheck {
    bool accepted = false;
    std::string content;                  // accepted: UTF-8, LF line ends, filtered in block-list mode
    std::int64_t line_count = 0;          // host lines kept
    std::int64_t dropped_lines = 0;       // host lines dropped by the block-list rule
    std::int64_t invalid_lines = 0;       // lines that are not hosts lines, dropped (a few are let pass)
    std::int64_t marker_lines = 0;        // lines posing as the managed block or a disable marker, dropped
    std::int64_t trailing_dot_names = 0;  // names written with a trailing dot ("a.test."), kept without it
    std::string reason;                   // refused: one line for the bar, starting with "Refused: "
};

// Decodes the body (UTF-8, else Latin-1; a byte order mark dropped; line ends made line feeds) and
// refuses what is not a hosts list:
// - binary: a NUL byte anywhere (UTF-16 text included);
// - HTML: "<!DOCTYPE html", "<html", "<head" or "<body" (any case) on a line that is not a comment in
//   the first kilobyte, or more than half of the lines that are neither blank nor comments starting
//   with "<";
// - not hosts lines: of the lines that are neither blank nor comments, more than one in ten is not
//   "address name..." (an IPv4 or IPv6 address, then names of ASCII letters, digits, '-', '.' and '_',
//   blanks between, an optional "#" comment after), or none is left at all.
// A body that passes keeps its blank and comment lines; the few lines that are not hosts lines are
// dropped, and so is every line posing as the managed block or a disable marker. A name written with a
// trailing dot ("a.test."), which the resolver would never match, is kept without it. In block-list mode
// only hosts lines whose address sends names nowhere (0.0.0.0, 127.0.0.1, ::, ::1) stay; the others
// are dropped and counted.
ContentCheck check_remote_content(std::string_view body, bool block_list);

// The one line for the bar after a good download: what was kept and what was dropped.
std::string describe_update(const ContentCheck& check);

// The check turned into an outcome for apply_fetch_outcome: Updated with the content, or Refused.
FetchOutcome checked_fetch_outcome(std::string_view body, bool block_list, std::string etag, std::string last_modified);

}  // namespace corvane
