// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/types.h>

#include <string_view>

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

// Writes all of bytes at offset. Where the system allows, each megabyte is handed to the disk as soon
// as it is copied, so that the flush that follows waits for the last part only rather than for the
// whole text. Returns 0 or the errno value.
int write_streaming(int fd, std::string_view bytes, off_t offset);

// Flushes the file's contents and whatever reading them back needs (its size, where its blocks are),
// but not its times. Returns 0 or the errno value.
int flush_data(int fd);

}  // namespace corvane::writer
