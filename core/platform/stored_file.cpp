// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/stored_file.h"

#include "core/platform/huge_page_advice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace corvane {

namespace {

// O_NONBLOCK so that opening a FIFO returns at once; it is cleared again for the read of a regular
// file, where it has no effect anyway.
constexpr int READ_FLAGS = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

Status open_failure(int error, std::string_view path, int* error_number)
{
    if (error_number != nullptr)
        *error_number = error;
    return failure(errno_description(error, path));
}

Status read_and_close(int fd, std::string_view shown_path, std::string& bytes, std::size_t max_bytes)
{
    Status read = read_stored_fd(fd, shown_path, bytes, max_bytes);
    ::close(fd);
    return read;
}

}  // namespace

std::string describe_size(std::size_t bytes)
{
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

Status read_stored_fd(int fd, std::string_view shown_path, std::string& bytes, std::size_t max_bytes)
{
    bytes.clear();
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failure(errno_description(errno, shown_path));
    if (!S_ISREG(info.st_mode))
        return failure("'" + std::string(shown_path) + "' is not a regular file");
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return failure("'" + std::string(shown_path) + "' is larger than " + describe_size(max_bytes));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // The size may change while we read (someone appends): read one byte past it to notice a file
    // that grew beyond the cap, but never more.
    const auto expected = static_cast<std::size_t>(info.st_size);
    bytes.reserve(expected);
    platform::offer_huge_pages(bytes);
    // Read straight into the text's room: filling it with zeros first would touch 8 MB for nothing.
    int error = 0;
    bytes.resize_and_overwrite(expected, [fd, &error](char* data, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(fd, data + done, size - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                error = errno;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    });
    // A file that grew while it was read is read on, up to the cap.
    const bool filled = bytes.size() == expected;
    while (error == 0 && filled) {
        char spill[4096];
        const ssize_t got = ::read(fd, spill, sizeof spill);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) {
            bytes.clear();
            return failure("'" + std::string(shown_path) + "' is larger than " + describe_size(max_bytes));
        }
        bytes.append(spill, static_cast<std::size_t>(got));
    }
    if (error != 0) {
        bytes.clear();
        return failure(errno_description(error, shown_path));
    }
    return Status{};
}

Status read_stored_file(const std::string& path, std::string& bytes, std::size_t max_bytes, Links links,
                        int* error_number)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), READ_FLAGS | (links == Links::refuse ? O_NOFOLLOW : 0));
    if (fd < 0)
        return open_failure(errno, path, error_number);
    return read_and_close(fd, path, bytes, max_bytes);
}

Status read_stored_file_at(int folder_fd, const std::string& name, std::string_view shown_path, std::string& bytes,
                           std::size_t max_bytes, int* error_number)
{
    bytes.clear();
    const int fd = ::openat(folder_fd, name.c_str(), READ_FLAGS | O_NOFOLLOW);
    if (fd < 0)
        return open_failure(errno, shown_path, error_number);
    return read_and_close(fd, shown_path, bytes, max_bytes);
}

}  // namespace corvane
