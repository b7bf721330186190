// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/history_record.h"

#include "core/base/constants.h"

#include <ctime>
#include <iostream>

namespace corvane::cli {

history::HistoryStore user_history()
{
    return history::HistoryStore(history::history_folder_for(app_support_dir()));
}

void tidy_history()
{
    user_history().tidy();
}

void keep_original_before_write()
{
    if (Status kept = user_history().keep_original(std::string(HOSTS_FILE), std::time(nullptr)); !kept)
        std::cerr << "corvanectl: warning: the original " << HOSTS_FILE << " was not kept: " << kept.error() << '\n';
}

void record_written(std::string_view text, std::string_view cause)
{
    if (Status recorded = user_history().record(text, cause, std::time(nullptr)); !recorded)
        std::cerr << "corvanectl: warning: " << HOSTS_FILE << " was written, but this version was not kept in its history: "
                  << recorded.error() << '\n';
}

}  // namespace corvane::cli
