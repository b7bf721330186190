// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/data_folder.h"

#include "core/base/constants.h"
#include "core/platform/root_owned_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace corvane {

namespace {

// A user's own folder, as before: links on the way are the user's choice.
Status open_users_folder(const std::string& path, bool create, int& fd)
{
    // Set first, so that a failure to create the folder still leaves the caller a value that means
    // "not open".
    fd = -1;
    if (create) {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        // If the call reports no error but the path is not a directory, error is zero and the
        // message falls back to ENOTDIR.
        if (error || !std::filesystem::is_directory(path, error))
            return failure("cannot create the data folder: " +
                           errno_description(error ? error.value() : ENOTDIR, path));
    }
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing folder is a success for a caller that only reads; fd stays -1, so callers must ask
    // exists() before using it.
    if (fd < 0 && errno == ENOENT && !create)
        return Status{};
    if (fd < 0)
        return failure("cannot open the data folder: " + errno_description(errno, path));
    return Status{};
}

// The store and the history hold the profiles' texts, which can name internal hosts: the folder is
// its owner's alone, whatever the umask was when it was made (older copies made it 0755).
void keep_private(int fd)
{
    // Only a folder owned by the effective user is tightened, and only if group or others have
    // some access: 0750 & 077 leaves 050, so it becomes 0700. Working on the descriptor changes
    // the folder that was opened, whatever the path names by now. A failed fchmod does not fail
    // the open.
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::fchmod(fd, 0700);
}

}  // namespace

DataFolder::~DataFolder()
{
    close();
}

DataFolder::DataFolder(DataFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), refuses_links_(other.refuses_links_)
{
    // Each descriptor has one owner; without this, the destructor of the moved-from object would
    // close the one just handed over.
    other.fd_ = -1;
}

DataFolder& DataFolder::operator=(DataFolder&& other) noexcept
{
    // On self-assignment, close() would drop the very descriptor about to be taken.
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        refuses_links_ = other.refuses_links_;
        other.fd_ = -1;
    }
    return *this;
}

void DataFolder::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Resetting makes a second close() harmless, which matters because the destructor calls it
        // again.
        fd_ = -1;
    }
}

Status open_data_folder_at(const std::string& path, DataFolder& folder, bool create, bool as_root,
                           std::string_view program)
{
    // The folder object may be reused, so its earlier descriptor is released before a new one is
    // stored.
    folder.close();
    folder.path_ = path;
    folder.refuses_links_ = as_root;
    int fd = -1;
    Status opened = as_root ? open_root_owned_folder(path, create, program, fd) : open_users_folder(path, create, fd);
    // Path, link rule and descriptor are set even when opening failed, so the object describes
    // this attempt and not the previous one.
    folder.fd_ = fd;
    if (opened)
        keep_private(fd);
    return opened;
}

Status open_data_folder(DataFolder& folder, FolderCreation creation, std::string_view program)
{
    return open_data_folder_at(app_support_dir(), folder, creation == FolderCreation::if_missing, ::geteuid() == 0,
                               program);
}

Result<StorePlace> open_store_place(std::string_view program)
{
    StorePlace place;
    // On failure, place goes out of scope and its folder closes itself.
    if (Status opened = open_data_folder(place.folder, FolderCreation::if_missing, program); !opened)
        return std::unexpected(opened.error());
    place.store_path = place.folder.file_path(STORE_FILE_NAME);
    return place;
}

Status refuse_data_folder_of_another_user(std::string_view program)
{
    if (::geteuid() != 0)
        return Status{};
    // Only the status matters here: the folder is a local, so its descriptor is closed on return.
    DataFolder folder;
    return open_data_folder(folder, FolderCreation::never, program);
}

}  // namespace corvane
