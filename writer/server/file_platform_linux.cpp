// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/file_platform.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace corvane::writer {

int reserve_space(int fd, off_t size)
{
    // fallocate rejects a length of zero, yet an empty text is valid and needs no space.
    if (size <= 0)
        return 0;
    // KEEP_SIZE leaves the visible length alone, so readers of the old contents do not see zeros
    // appended to them.
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EOPNOTSUPP ? 0 : errno;
    }
    return 0;
}

int copy_extended_attributes(int from_fd, int to_fd)
{
    // A call with no buffer only asks for the length of the name list; the second call fills a
    // buffer of that size. If the list grows in between, the second call fails with ERANGE and the
    // copy is given up.
    ssize_t length = ::flistxattr(from_fd, nullptr, 0);
    if (length < 0)
        return errno == ENOTSUP ? 0 : errno;
    std::string names(static_cast<std::size_t>(length), '\0');
    length = ::flistxattr(from_fd, names.data(), names.size());
    if (length < 0)
        return errno;
    names.resize(static_cast<std::size_t>(length));
    std::string value;
    // The list holds names one after another, each ended by a zero byte. For "user.a\0user.b\0"
    // the starts are 0 and 7, and the loop ends at 14.
    for (std::size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        const ssize_t size = ::fgetxattr(from_fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(from_fd, name.c_str(), value.data(), value.size());
        if (got < 0)
            return errno;
        // Flags of 0 create the attribute or replace one the new file already has, such as a label
        // given at creation.
        if (::fsetxattr(to_fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0)
            return errno;
    }
    return 0;
}

int write_streaming(int fd, std::string_view bytes, off_t offset)
{
    constexpr std::size_t CHUNK = 1 << 20;
    std::size_t done = 0;
    std::size_t handed = 0;  // bytes already passed on to the disk
    while (done < bytes.size()) {
        const std::size_t want = std::min(CHUNK, bytes.size() - done);
        // A short write is no error: done grows by what was accepted and the next round continues
        // from there.
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, want, offset + static_cast<off_t>(done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
        // For a text of 2.5 MiB written in full chunks, write-back starts after 1 MiB and after 2
        // MiB; the last half is left to flush_data.
        if (done - handed >= CHUNK) {
            // Only starts the write-back: an error here shows again at the flush, which decides.
            ::sync_file_range(fd, offset + static_cast<off_t>(handed), static_cast<off_t>(done - handed),
                              SYNC_FILE_RANGE_WRITE);
            handed = done;
        }
    }
    return 0;
}

int flush_data(int fd)
{
    // Only an interrupted flush is tried again; another error goes back to the caller at once.
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace corvane::writer
