// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/types.h>

namespace corvane::writer {

// Reserves size bytes of disk space for the open file without changing its size or contents, so a
// later write of that many bytes cannot fail for want of space. Returns 0 or the errno value; a file
// system that cannot reserve (EOPNOTSUPP) counts as success, the write itself still being checked.
int reserve_space(int fd, off_t size);

// Copies every extended attribute of one open file onto another: security labels (SELinux's
// security.selinux), access control lists (system.posix_acl_access on Linux) and the rest. Returns 0
// or the errno value of the first attribute that could not be copied; a file system without extended
// attributes counts as success.
int copy_extended_attributes(int from_fd, int to_fd);

}  // namespace corvane::writer
