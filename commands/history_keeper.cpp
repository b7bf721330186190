// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/history_keeper.h"

#include "commands/qt_text.h"

#include <filesystem>
#include <iostream>

namespace corvane::ui {

namespace {

// Connects the sync pipeline's history to the window: record() passes a text on and signals a
// version on success, while failures come back through note(), which prints and stores them.
std::string folder_of(const std::string& store_path)
{
    const std::string folder = std::filesystem::path(store_path).parent_path().string();
    // A bare file name has no parent path, so the current folder stands in.
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

HistoryKeeper::HistoryKeeper(const std::string& store_path, const std::string& hosts_path, QObject* parent)
    : QObject(parent),
      sync_(folder_of(store_path), hosts_path, "Saved",
            [this](commands::HostsSync::Step, const std::string& why) { note(why); })
{
    sync_.history().tidy();
}

void HistoryKeeper::record(TextSource& text, std::string_view cause)
{
    // Cleared first, because note() may set it during the call below.
    last_error_.clear();
    if (sync_.record(text, cause))
        emit recorded();
}

void HistoryKeeper::note(const std::string& why)
{
    std::cout << "Error keeping the hosts file's history: " << why << std::endl;
    last_error_ = to_qstring(why);
}

}  // namespace corvane::ui
