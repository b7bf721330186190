// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/content_input.h"

#include "core/platform/stored_file.h"
#include "core/store/profile_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>

namespace corvane::cli {

namespace {

// Whatever is read here ends up in the store, so the store's own cap applies.
constexpr std::size_t INPUT_MAX_BYTES = STORE_MAX_BYTES;

Status read_standard_input(std::istream& in, std::string& bytes)
{
    bytes.clear();
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (bytes.size() + got > INPUT_MAX_BYTES) {
            bytes.clear();
            return failure("standard input is larger than " + describe_size(INPUT_MAX_BYTES));
        }
        bytes.append(buffer, got);
    }
    if (in.bad())
        return failure("cannot read standard input");
    return Status{};
}

}  // namespace

Status read_input(const std::string& source, std::istream& in, std::string& bytes)
{
    if (source == "-")
        return read_standard_input(in, bytes);
    bytes.clear();
    // O_NONBLOCK: a FIFO without a writer would hold the open forever; it is refused below.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failure(errno_description(errno, source));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure("'" + source + "' is not a regular file; give '-' to read standard input");
    }
    Status read = read_stored_fd(fd, source, bytes, INPUT_MAX_BYTES);
    ::close(fd);
    return read;
}

std::size_t line_count(std::string_view content)
{
    const auto feeds = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    return feeds + ((!content.empty() && content.back() != '\n') ? 1 : 0);
}

}  // namespace corvane::cli
