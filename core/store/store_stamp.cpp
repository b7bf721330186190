// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/store_stamp.h"

#include "core/platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace corvane {

StoreStamp store_stamp(const std::string& path)
{
    StoreStamp stamp;
    struct stat info {};
    // A failed stat leaves the default stamp, with exists false and zeros elsewhere, so two stamps
    // of a missing file compare equal.
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    std::error_code error;
    // The file clock keeps the nanoseconds on every platform, where struct stat spells them differently.
    const auto modified = std::filesystem::last_write_time(path, error);
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // The time needs a second lookup by path, which can fail after stat succeeded; modified_ns
    // then stays 0 while the other fields are kept.
    if (!error)
        stamp.modified_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return stamp;
}

StoreStamp store_stamp_at(int folder_fd, const std::string& name)
{
    StoreStamp stamp;
    struct stat info {};
    if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Taken from the same fstatat result, with no second lookup. The file clock used in
    // store_stamp has an epoch the standard leaves open, so compare stamps made by the same
    // function.
    stamp.modified_ns = platform::modified_ns(info);
    return stamp;
}

}  // namespace corvane
