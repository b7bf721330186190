// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/file_platform.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace corvane::writer {

int reserve_space(int fd, off_t size)
{
    // An empty text needs no space, so the system is not asked for any.
    if (size <= 0)
        return 0;
    fstore_t store{};
    // All or nothing: a partial reservation would not keep the promise that the later write has
    // room.
    store.fst_flags = F_ALLOCATEALL;
    // The length is counted from the physical end of the file, so blocks the file already has are
    // not deducted from the request.
    store.fst_posmode = F_PEOFPOSMODE;
    store.fst_offset = 0;
    store.fst_length = size;
    if (::fcntl(fd, F_PREALLOCATE, &store) == 0)
        return 0;
    // A file system without preallocation counts as success, leaving the write itself to find out
    // whether there is room.
    return errno == ENOTSUP ? 0 : errno;
}

// On macOS access control lists travel as the com.apple.system.Security attribute.
int copy_extended_attributes(int from_fd, int to_fd)
{
    // Asks for the length of the list first, then reads it into a buffer of that size.
    ssize_t length = ::flistxattr(from_fd, nullptr, 0, XATTR_SHOWCOMPRESSION);
    if (length < 0)
        return errno == ENOTSUP ? 0 : errno;
    std::string names(static_cast<std::size_t>(length), '\0');
    length = ::flistxattr(from_fd, names.data(), names.size(), XATTR_SHOWCOMPRESSION);
    if (length < 0)
        return errno;
    names.resize(static_cast<std::size_t>(length));
    std::string value;
    // Names are separated by zero bytes, so start moves past each name and its terminator: a name
    // of 6 bytes at 0 puts the next one at 7.
    for (std::size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        const ssize_t size = ::fgetxattr(from_fd, name.c_str(), nullptr, 0, 0, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<std::size_t>(size));
        // The size actually read, got, is what is stored below, so a value that shrank since it
        // was measured carries no stale tail.
        const ssize_t got = ::fgetxattr(from_fd, name.c_str(), value.data(), value.size(), 0, 0);
        if (got < 0)
            return errno;
        if (::fsetxattr(to_fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0, 0) != 0)
            return errno;
    }
    return 0;
}

// Hands over the whole remainder each time, with no early write-back. If 1000 of 3000 bytes are
// accepted, the next call offers 2000 bytes at offset + 1000.
int write_streaming(int fd, std::string_view bytes, off_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

// macOS has no fdatasync worth the name; fsync it stays, as before.
int flush_data(int fd)
{
    // An interrupted fsync has not confirmed anything, so it is repeated until it succeeds or
    // fails for another reason.
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace corvane::writer
