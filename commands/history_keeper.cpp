// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/history_keeper.h"

#include "commands/qt_text.h"

#include <ctime>
#include <filesystem>
#include <iostream>

namespace corvane::ui {

namespace {

std::string folder_of(const std::string& store_path)
{
    const std::string folder = std::filesystem::path(store_path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

HistoryKeeper::HistoryKeeper(const std::string& store_path, QObject* parent)
    : QObject(parent), store_(history::history_folder_for(folder_of(store_path)))
{
    store_.tidy();
}

void HistoryKeeper::keep_original(const std::string& hosts_path)
{
    note(store_.keep_original(hosts_path, std::time(nullptr)));
}

void HistoryKeeper::record(TextSource& text, std::string_view cause)
{
    const Status recorded = store_.record(text, cause, std::time(nullptr));
    note(recorded);
    if (recorded)
        emit this->recorded();
}

void HistoryKeeper::note(const Status& status)
{
    if (status) {
        last_error_.clear();
        return;
    }
    std::cout << "Error keeping the hosts file's history: " << status.error() << std::endl;
    last_error_ = to_qstring(status.error());
}

}  // namespace corvane::ui
