// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/store_lock.h"

#include "core/platform/flock_wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane {

StoreLock::~StoreLock()
{
    release();
}

// The source is set to -1 so that just one object owns the descriptor; otherwise both destructors
// would close the same number.
StoreLock::StoreLock(StoreLock&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept
{
    // Without this check a self-move would close the lock and then store -1 in its place.
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void StoreLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor drops the flock
        fd_ = -1;
    }
}

namespace {

// O_NONBLOCK: a FIFO put in the lock's place must not hold the open up; it is refused below.
constexpr int LOCK_FLAGS = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

}  // namespace

Status StoreLock::acquire(const std::string& store_path, StoreLock& lock, std::chrono::milliseconds wait)
{
    // Dropped before the open because a flock belongs to the open file description: a lock this
    // object still held on the same file would block the new descriptor until the wait ran out.
    lock.release();
    const std::string path = lock_path(store_path);
    const int fd = ::open(path.c_str(), LOCK_FLAGS, 0600);
    if (fd < 0)
        return failure(errno_description(errno, path));
    return take(fd, path, lock, wait);
}

Status StoreLock::acquire_at(int folder_fd, const std::string& store_name, const std::string& store_path,
                             StoreLock& lock, std::chrono::milliseconds wait)
{
    lock.release();
    const std::string path = lock_path(store_path);
    // The open goes by the name relative to folder_fd; path only serves the messages.
    const int fd = ::openat(folder_fd, lock_path(store_name).c_str(), LOCK_FLAGS, 0600);
    if (fd < 0)
        return failure(errno_description(errno, path));
    return take(fd, path, lock, wait);
}

Status StoreLock::take(int fd, const std::string& path, StoreLock& lock, std::chrono::milliseconds wait)
{
    struct stat info {};
    // take owns fd from here on and closes it on each failure. Checking the open descriptor, not
    // the path, means the file examined is the one that gets locked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure("the lock file '" + path + "' is not a regular file");
    }

    Status locked = wait_for_flock(fd, wait, path, "the profile store is locked by another program (" + path + ")");
    if (!locked) {
        ::close(fd);
        return locked;
    }
    // Ownership passes only once the flock is held, so after a failure held() is false.
    lock.fd_ = fd;
    return {};
}

}  // namespace corvane
