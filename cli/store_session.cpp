// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/store_session.h"

#include "core/base/constants.h"
#include "core/hosts/hosts_document.h"

namespace corvane::cli {

namespace {

// Opens the profile store either for a change, under the lock and with the profiles kept in
// state_, or for reading only. A change calls open_for_change first, then read_base where the
// hosts text is needed, and save last, which writes whatever state_.profiles holds by then. On
// trouble the session returns a failure, while read_profiles returns notes beside whatever was
// loaded.
constexpr std::string_view PROGRAM = "corvanectl";

}  // namespace

StoreSession::StoreSession() : store_(data_file()) {}

Status StoreSession::open_for_change()
{
    Result<StorePlace> place = open_store_place(PROGRAM);
    if (!place)
        return failure(place.error());
    folder_ = std::move(place->folder);
    // Replaces the store made in the constructor; folder_ must be filled first, since its
    // descriptor goes into the new one.
    store_ = ProfileStore(place->store_path, folder_.guarded_fd());
    if (Status locked = store_.lock(lock_); !locked)
        return locked;
    StoreLoad loaded = store_.load();
    if (!loaded.notes.empty())
        return failure(loaded.notes.front() + " Nothing was changed; open Corvane to repair it.");
    state_.profiles = std::move(loaded.profiles);
    return Status{};
}

Status StoreSession::read_base()
{
    HostsRead read = parse_system_hosts(std::string(HOSTS_FILE));
    // Set before the check, so state_ also records a failed read.
    state_.hosts_file_read = read.ok;
    if (!read.ok)
        return failure("cannot read " + std::string(HOSTS_FILE) + ": " + read.error + "; nothing was changed");
    state_.base_system_hosts = std::move(read.base);
    return Status{};
}

Status StoreSession::save(const std::function<void()>& before_replace)
{
    if (Status saved = store_.save(state_.profiles, before_replace); !saved)
        return failure("Error saving data: " + saved.error());
    return Status{};
}

ProfileList read_profiles(std::vector<std::string>& notes)
{
    notes.clear();
    DataFolder folder;
    if (Status opened = open_data_folder(folder, FolderCreation::never, PROGRAM); !opened) {
        notes.push_back(opened.error());
        return {};
    }
    // A folder that does not exist is no problem to report: both the list and the notes come back
    // empty.
    if (!folder.exists())
        return {};
    ProfileStore store(folder.file_path(STORE_FILE_NAME), folder.guarded_fd());
    StoreLoad loaded = store.load();
    notes = std::move(loaded.notes);
    return std::move(loaded.profiles);
}

}  // namespace corvane::cli
