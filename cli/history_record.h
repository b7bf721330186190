// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/hosts_sync.h"
#include "core/history/history_store.h"

namespace corvane::cli {

// The history of the hosts file in the user's data folder, as the window keeps it too.
history::HistoryStore user_history();

// The sync pipeline on that history, as corvanectl runs it: a version's cause is the command line as
// given unless the action names one, and a failure to keep history is said on standard error without
// failing the write.
commands::HostsSync hosts_sync();

// At the start of a run: what a killed run left in the history goes (see HistoryStore::tidy).
void tidy_history();

}  // namespace corvane::cli
