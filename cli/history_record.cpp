// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/history_record.h"

#include "cli/command_cause.h"
#include "core/base/constants.h"

#include <iostream>

namespace corvane::cli {

// Connects corvanectl to the history in the user's data folder: one function opens the store, one
// tidies it, and one builds the sync pipeline with its cause text and warning output.
history::HistoryStore user_history()
{
    return history::HistoryStore(history::history_folder_for(app_support_dir()));
}

commands::HostsSync hosts_sync()
{
    // command_cause() is just "Command line" until set_command_cause has run, so that call comes
    // first.
    return commands::HostsSync(
        app_support_dir(), std::string(HOSTS_FILE), command_cause(),
        [](commands::HostsSync::Step step, const std::string& why) {
            // Every step but keep_original gets the second wording.
            if (step == commands::HostsSync::Step::keep_original)
                std::cerr << "corvanectl: warning: the original " << HOSTS_FILE << " was not kept: " << why << '\n';
            else
                std::cerr << "corvanectl: warning: " << HOSTS_FILE
                          << " was written, but this version was not kept in its history: " << why << '\n';
        });
}

void tidy_history()
{
    user_history().tidy();
}

}  // namespace corvane::cli
