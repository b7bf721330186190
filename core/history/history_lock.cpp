// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_lock.h"

#include "core/platform/flock_wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

    Status locked =
        wait_for_flock(fd, wait, path, "the history of /etc/hosts is locked by another program (" + path + ")");
    if (!locked) {
        ::close(fd);
        return locked;
    }
    lock.fd_ = fd;
    return {};
}

}  // namespace corvane::history
