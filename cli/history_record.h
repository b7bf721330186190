// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/history_store.h"

#include <string>
#include <string_view>

namespace corvane::cli {

// The history of the hosts file in the user's data folder, as the window keeps it too.
history::HistoryStore user_history();

// Around a write of /etc/hosts: the file as found before Corvane's first write, and each text once
// written. A failure here never undoes or fails the write; it is said on standard error.
void keep_original_before_write();
// At the start of a run: what a killed run left in the history goes (see HistoryStore::tidy).
void tidy_history();
void record_written(std::string_view text, std::string_view cause);

}  // namespace corvane::cli
