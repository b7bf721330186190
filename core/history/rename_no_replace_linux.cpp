// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::history {

int rename_no_replace(int folder_fd, const char* from, const char* to)
{
    if (::renameat2(folder_fd, from, folder_fd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails the same way on an existing name.
    if (::linkat(folder_fd, from, folder_fd, to, 0) != 0)
        return errno;
    ::unlinkat(folder_fd, from, 0);
    return 0;
}

}  // namespace corvane::history
