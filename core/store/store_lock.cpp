// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace corvane {

StoreLock::~StoreLock()
{
    release();
}

StoreLock::StoreLock(StoreLock&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept
{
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
    const int fd = ::openat(folder_fd, lock_path(store_name).c_str(), LOCK_FLAGS, 0600);
    if (fd < 0)
        return failure(errno_description(errno, path));
    return take(fd, path, lock, wait);
}

Status StoreLock::take(int fd, const std::string& path, StoreLock& lock, std::chrono::milliseconds wait)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure("the lock file '" + path + "' is not a regular file");
    }

    // Polling with a non-blocking try keeps the wait bounded: a stuck holder must not freeze the window.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.fd_ = fd;
            return Status{};
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd);
            return failure(errno_description(error, path));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return failure("the profile store is locked by another program (" + path + ")");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace corvane
