// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/file_io.h"

#include "core/platform/huge_page_advice.h"
#include "core/platform/random_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace corvane {

namespace {

// Reads, creates, copies and replaces files through POSIX descriptors. A replacement is written to
// a temporary beside the file, which takes over the old permission bits, is filled by a
// ContentWriter, flushed and renamed over the name; the folder is flushed last. The overloads
// taking bytes only wrap write_all in such a writer. Errors travel as errno numbers, 0 meaning
// success, until they become a Status, and an error_number argument is set on failure only.
Status failure_at(int error, std::string_view path, int* error_number)
{
    if (error_number != nullptr)
        *error_number = error;
    return failure(errno_description(error, path));
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/hosts" the cut below would give an empty string, which names no folder.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string random_suffix()
{
    unsigned char bytes[6] = {};
    if (!platform::fill_random_bytes(bytes, sizeof bytes)) {
        const auto fallback = static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(fallback >> (i * 8));
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string suffix;
    for (unsigned char b : bytes) {
        // High half first, so 0x3f becomes "3f" and the six bytes give twelve characters.
        suffix += hex[b >> 4];
        suffix += hex[b & 0x0F];
    }
    return suffix;
}

void sync_folder(const std::string& folder)
{
    // Makes the rename itself durable; a failure here leaves a correct file that may be older.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file that path names once every symbolic link on its last component is followed. The links
// are read one by one rather than resolved whole, so a link to a file not yet there still names it.
Status link_target(const std::string& path, std::string& target)
{
    target = path;
    // The kernel's own limit on links in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // lstat looks at the link itself, where stat would already have followed it. ENOENT counts
        // as success: target then names a file that is still to be created.
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return Status{};
            return failure(errno_description(errno, target));
        }
        if (!S_ISLNK(info.st_mode))
            return Status{};
        // readlink cuts a long target short without an error and adds no terminator. The spare
        // byte reveals that: a 9-byte link gets a 10-byte buffer, and a result filling all 10 is
        // refused as possibly cut. Where the size is reported as 0, 257 bytes are offered.
        std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t got = ::readlink(target.c_str(), next.data(), next.size());
        if (got < 0)
            return failure(errno_description(errno, target));
        if (static_cast<std::size_t>(got) >= next.size())
            return failure(errno_description(ENAMETOOLONG, target));
        next.resize(static_cast<std::size_t>(got));
        if (next.empty())
            return failure(errno_description(ENOENT, target));
        // A relative target counts from the folder of the link, not from the working directory:
        // "/etc/hosts" pointing to "alt/hosts" becomes "/etc/alt/hosts".
        target = next.front() == '/' ? next : folder_of(target) + "/" + next;
    }
    return failure(errno_description(ELOOP, path));
}

// The temporary and the rename of replace_file, relative to an open folder (or AT_FDCWD and a path).
// follow_old: take the permission bits of the file a link at name points to, for a caller that has
// followed the links itself; otherwise a link at name is replaced, never followed.
Status replace_in_folder(int folder_fd, const std::string& name, std::string_view shown_path, bool follow_old,
                         const ContentWriter& write_content)
{
    struct stat old_file {};
    // Without follow_old only a regular file hands on its mode; for a link or a missing file the
    // new one keeps the mode it was created with.
    const bool has_old_file =
        ::fstatat(folder_fd, name.c_str(), &old_file, follow_old ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
        (follow_old || S_ISREG(old_file.st_mode));

    std::string temporary;
    int fd = -1;
    // O_EXCL refuses a name already taken, and only that error is worth another suffix; others end
    // the loop with errno still set for the message below.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = name + ".tmp-" + random_suffix();
        // 0666 lets the umask decide, as for any newly created file.
        fd = ::openat(folder_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failure(errno_description(errno, shown_path));

    int error = 0;
    // Done on the descriptor before any content is written, so the file already has its final mode
    // when the rename makes it visible.
    if (has_old_file && ::fchmod(fd, old_file.st_mode & 07777) != 0)
        error = errno;
    if (error == 0) {
        try {
            error = write_content(fd);
        } catch (...) {
            // Out of memory while producing the content: the old file stays, and no stray temporary.
            ::close(fd);
            ::unlinkat(folder_fd, temporary.c_str(), 0);
            throw;
        }
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the name
    // pointing to an incomplete file.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // The descriptor is closed on failure too, but an earlier error is kept, as it tells the
    // cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // Both names lie in the same folder, so the rename swaps the file in one step: whoever opens
    // the name gets the old content or the whole new one.
    if (error == 0 && ::renameat(folder_fd, temporary.c_str(), folder_fd, name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder_fd, temporary.c_str(), 0);
        return failure(errno_description(error));
    }
    return Status{};
}

}  // namespace

int write_all(int fd, std::string_view bytes)
{
    // write may take fewer bytes than offered, so each round goes on from what is done, and an
    // interrupted call is simply repeated.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

Status replace_file_through_links(const std::string& path, std::string_view bytes)
{
    // The lambda holds only a view, which is enough because the writer runs before this call
    // returns.
    return replace_file_through_links(path, [bytes](int fd) { return write_all(fd, bytes); });
}

Status replace_file_through_links(const std::string& path, const ContentWriter& write_content)
{
    std::string target;
    // Renaming onto path itself would put a plain file in place of the link; following it first
    // keeps the link and replaces the file it points to.
    if (Status found = link_target(path, target); !found)
        return found;
    return replace_file(target, write_content);
}

Status read_whole_file(const std::string& path, std::string& bytes, int* error_number)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure_at(errno, path, error_number);
    struct stat info {};
    // The size only serves to reserve memory. The loop below reads until end of file, so a file
    // that grows meanwhile or reports size 0 is still read to its end.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        platform::offer_huge_pages(bytes);
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            // Drops what was read so far, so a failed read leaves bytes empty rather than holding
            // part of the file.
            bytes.clear();
            return failure_at(error, path, error_number);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return Status{};
}

Status create_new_file(const std::string& path, std::string_view bytes, unsigned mode, int* error_number)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return failure_at(errno, path, error_number);
    int error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // O_EXCL made sure that this call created the file, so removing it after a failure does not
    // cost an older one. A failed open returns earlier and removes nothing.
    if (error != 0) {
        ::unlink(path.c_str());
        if (error_number != nullptr)
            *error_number = error;
        return failure(errno_description(error));
    }
    return Status{};
}

Status replace_file(const std::string& path, std::string_view bytes)
{
    return replace_file(path, [bytes](int fd) { return write_all(fd, bytes); });
}

Status replace_file(const std::string& path, const ContentWriter& write_content)
{
    // A link at path is not followed here for the target of the rename, only for the permission
    // bits; replace_file_through_links passes a path already resolved.
    if (Status replaced = replace_in_folder(AT_FDCWD, path, path, true, write_content); !replaced)
        return replaced;
    sync_folder(folder_of(path));
    return Status{};
}

Status replace_file_at(int folder_fd, const std::string& name, std::string_view shown_path,
                       const ContentWriter& write_content)
{
    if (Status replaced = replace_in_folder(folder_fd, name, shown_path, false, write_content); !replaced)
        return replaced;
    ::fsync(folder_fd);
    return Status{};
}

// Copies at most size bytes from the current offset of source_fd, which moves along and stays open
// for the caller. An existing name is an error, and the umask still applies to mode.
Status copy_to_new_file_at(int source_fd, std::uint64_t size, int folder_fd, const std::string& name, unsigned mode,
                           int* error_number)
{
    const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            static_cast<mode_t>(mode));
    if (fd < 0)
        return failure_at(errno, name, error_number);
    int error = 0;
    char buffer[1 << 16];
    std::uint64_t left = size;
    while (error == 0 && left > 0) {
        // Never asks for more than is left, so bytes added to the source meanwhile stay out: a
        // size of 100000 is read as 65536 and then at most 34464.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer));
        const ssize_t got = ::read(source_fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        else if (got == 0)
            break;  // cut short meanwhile: what there was is copied
        else {
            error = write_all(fd, std::string_view(buffer, static_cast<std::size_t>(got)));
            left -= static_cast<std::uint64_t>(got);
        }
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder_fd, name.c_str(), 0);
        if (error_number != nullptr)
            *error_number = error;
        return failure(errno_description(error));
    }
    return Status{};
}

}  // namespace corvane
