// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <string>
#include <string_view>

namespace corvane {

// The folder that holds the profile store, its lock and the history (app_support_dir()), opened once.
//
// A user's own process opens it as today, following links: a store kept in a dotfiles folder is the
// user's to point at. Root is different: with `sudo -E` it keeps the user's HOME, and the user could
// then swap a file or folder for a link between a check and a write and have root write or delete
// where it points. So root uses a data folder only when it is root's own (every folder from / down
// to it belongs to root and nobody else may change it; a link on the way only when root made it),
// and otherwise refuses with one line that names the owner, the way careful tools refuse a
// repository owned by someone else. Inside an accepted folder, root reaches every file relative to
// fd() with O_NOFOLLOW (refuses_links()), never by path again.
class DataFolder {
public:
    DataFolder() = default;
    ~DataFolder();
    DataFolder(DataFolder&& other) noexcept;
    DataFolder& operator=(DataFolder&& other) noexcept;
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // The folder as the user names it, for messages and for path-based access by its own user.
    const std::string& path() const { return path_; }
    std::string file_path(std::string_view name) const { return path_ + "/" + std::string(name); }

    // The open folder; -1 when it does not exist and was not to be created.
    int fd() const { return fd_; }
    bool exists() const { return fd_ >= 0; }

    // Set when running as root: a file inside is opened relative to fd() and never through a link.
    bool refuses_links() const { return refuses_links_; }
    // fd() when links are refused, else -1: what ProfileStore and StoreLock take to work relative to
    // the folder rather than by path.
    int guarded_fd() const { return refuses_links_ ? fd_ : -1; }

    void close();

private:
    friend Status open_data_folder_at(const std::string& path, DataFolder& folder, bool create, bool as_root,
                                      std::string_view program);

    std::string path_;
    int fd_ = -1;
    bool refuses_links_ = false;
};

enum class FolderCreation {
    if_missing,  // a command that writes the store, and the window
    never,       // a command that only reads: it leaves nothing behind
};

// Resolves app_support_dir() and opens it into `folder`, creating it (0700 for root) when asked and
// missing. As root, a folder that is not root's own is refused with
// "the profiles in PATH belong to USER: run PROGRAM as USER; it asks for the administrator password
// when it writes /etc/hosts" and nothing in it is read, written or created. The history's code takes
// the checked descriptor from here as well.
Status open_data_folder(DataFolder& folder, FolderCreation creation, std::string_view program);

// The data folder of a program that changes the store, opened and made when missing (open_data_folder),
// and the store file's path in it. Every program that writes the store opens its folder here.
struct StorePlace {
    DataFolder folder;
    std::string store_path;
};
Result<StorePlace> open_store_place(std::string_view program);

// open_data_folder with FolderCreation::never, for a program that must refuse before it does
// anything else; as a user it does nothing.
Status refuse_data_folder_of_another_user(std::string_view program);

// The same for a given path; as_root chooses root's rules. For open_data_folder and tests.
Status open_data_folder_at(const std::string& path, DataFolder& folder, bool create, bool as_root,
                           std::string_view program);

}  // namespace corvane
