// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/flock_wait.h"

#include "core/base/status.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

namespace corvane {

Status wait_for_flock(int fd, std::chrono::milliseconds wait, const std::string& path, std::string_view held_elsewhere)
{
    // Polling with a non-blocking try: a blocking flock could not be given up after `wait`.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return {};
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            return failure(errno_description(error, path));
        if (std::chrono::steady_clock::now() >= deadline)
            return failure(std::string(held_elsewhere));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace corvane
