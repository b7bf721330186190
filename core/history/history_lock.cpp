// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace corvane::history {

namespace {

// The name older copies lock too, so that an old window and a new corvanectl still take turns.
constexpr const char* LOCK_NAME = "index.json.lock";

}  // namespace

HistoryLock::~HistoryLock()
{
    release();
}

void HistoryLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor drops the flock
        fd_ = -1;
    }
}

Status HistoryLock::acquire(const HistoryFolder& folder, HistoryLock& lock, std::chrono::milliseconds wait)
{
    lock.release();
    const std::string path = folder.shown(LOCK_NAME);
    const int fd = ::openat(folder.fd(), LOCK_NAME, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        return failure(error == ELOOP ? "'" + path + "' is a link: the history is never read or kept through a link"
                                              : errno_description(error, path));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure("'" + path + "' is not a regular file");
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
            return failure("the history of /etc/hosts is locked by another program (" + path + ")");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace corvane::history
