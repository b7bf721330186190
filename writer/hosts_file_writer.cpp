/*
 * Replaces a system file's text so that, where a rename is possible, readers find either the old
 * contents or the new. write_hosts_file resolves links, notes the old owner and mode, then fills,
 * syncs and adjusts a temporary file before renaming it. A mount point, detected beforehand or
 * through the rename's error, goes to write_in_place, which keeps the inode. The low-level steps
 * yield 0 or an errno value, which failure turns into a Status.
 */
#include "hosts_file_writer.h"

#include "mount_point.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace corvane::writer {

namespace {

// A write may accept only part of the bytes, so the accepted front is dropped and the rest offered
// again; a signal before any byte went out just repeats the call.
int write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int sync_fd(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// The file the hosts path finally names: a link's target, or the path itself while it does not exist.
std::string resolve_target(const std::string& hosts_path)
{
    char resolved[PATH_MAX];
    if (::realpath(hosts_path.c_str(), resolved) != nullptr)
        return resolved;
    return hosts_path;
}

Status failure(const std::string& path, int error)
{
    return Status::failure(errno_description(error, path));
}

// Rewrites an existing file through the same inode, for when it cannot be replaced.
Status write_in_place(const std::string& target, std::string_view text)
{
    UniqueFd file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.valid())
        return failure(target, errno);
    if (const int error = write_all(file.get(), text); error != 0)
        return failure(target, error);
    // The open did not truncate, so a shorter text needs this cut: 100 bytes written over 300
    // would otherwise keep 200 old ones.
    if (::ftruncate(file.get(), static_cast<off_t>(text.size())) != 0)
        return failure(target, errno);
    if (const int error = sync_fd(file.get()); error != 0)
        return failure(target, error);
    if (::close(file.release()) != 0)
        return failure(target, errno);
    return Status::success();
}

// Makes the rename itself durable. Errors are ignored because the new file is already in place by
// then.
void sync_directory(const std::string& directory)
{
    UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        sync_fd(dir.get());
}

}  // namespace

Status write_hosts_file(const std::string& hosts_path, std::string_view text)
{
    const std::string target = resolve_target(hosts_path);
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    // A bare name such as "hosts" has no parent, and "." keeps the temporary file beside it.
    const std::string directory = parent.empty() ? std::string(".") : parent.string();

    struct stat old_file {};
    const bool existed = ::stat(target.c_str(), &old_file) == 0;
    // The mask drops the file type bits: 0100644 becomes 0644.
    const mode_t mode = existed ? (old_file.st_mode & 07777) : 0644;
    if (existed && is_mount_point(target))
        return write_in_place(target, text);

    // Same directory as the target, since rename cannot cross file systems. mkstemp fills in the
    // X's in this very string.
    std::string temp_path = directory + "/.corvane-hosts.XXXXXX";
    UniqueFd temp(::mkstemp(temp_path.data()));
    if (!temp.valid())
        return failure(temp_path, errno);
    ::fcntl(temp.get(), F_SETFD, FD_CLOEXEC);

    auto fail = [&](int error) {
        temp.reset();
        ::unlink(temp_path.c_str());
        return failure(target, error);
    };

    if (const int error = write_all(temp.get(), text); error != 0)
        return fail(error);
    if (const int error = sync_fd(temp.get()); error != 0)
        return fail(error);
    // Owner first, mode second: changing the owner can clear set-id bits, and mkstemp created the
    // file as 0600.
    if (existed && ::fchown(temp.get(), old_file.st_uid, old_file.st_gid) != 0)
        return fail(errno);
    if (::fchmod(temp.get(), mode) != 0)
        return fail(errno);
    if (::close(temp.release()) != 0)
        return fail(errno);

    if (::rename(temp_path.c_str(), target.c_str()) != 0) {
        // Saved before unlink can overwrite errno.
        const int error = errno;
        ::unlink(temp_path.c_str());
        // A file mounted over the path (containers do this to /etc/hosts) can only be rewritten.
        if (existed && (error == EBUSY || error == EXDEV))
            return write_in_place(target, text);
        return failure(target, error);
    }
    sync_directory(directory);
    return Status::success();
}

}  // namespace corvane::writer
