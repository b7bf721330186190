/*
 * Reads whole files and writes them so that a failure part way leaves no half-written file at the
 * path. A replacement goes into a temporary file beside the old one, gets its permissions, is
 * flushed and closed, and only then is renamed into place. The variants for links first find the
 * file the links lead to and then take the same route. Failures travel as errno values and become
 * a Status with a description at the end.
 */
#include "file_io.h"

#include "random_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace corvane {

namespace {

Status failure(int error, std::string_view path, int* error_number)
{
    if (error_number != nullptr)
        *error_number = error;
    return Status::failure(errno_description(error, path));
}

// Goes by the text alone, without asking the file system: "hosts" gives ".", "/hosts" gives "/",
// and "/etc/hosts" gives "/etc".
std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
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
        if (::lstat(target.c_str(), &info) != 0) {
            // Nothing exists under this name yet, either because path itself is new or because a
            // link points ahead of its file. The name in target is then the one to create.
            if (errno == ENOENT)
                return Status::success();
            return Status::failure(errno_description(errno, target));
        }
        if (!S_ISLNK(info.st_mode))
            return Status::success();
        // readlink cuts a long result short without an error, so the buffer has one byte more than
        // the expected length: a result that fills it may be incomplete and is refused below. Some
        // file systems report size 0 for a link, hence the 256.
        std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t got = ::readlink(target.c_str(), next.data(), next.size());
        if (got < 0)
            return Status::failure(errno_description(errno, target));
        if (static_cast<std::size_t>(got) >= next.size())
            return Status::failure(errno_description(ENAMETOOLONG, target));
        next.resize(static_cast<std::size_t>(got));
        if (next.empty())
            return Status::failure(errno_description(ENOENT, target));
        // A relative link counts from the folder that holds the link, not from the working
        // directory: "/etc/hosts" linking to "../data/hosts" becomes "/etc/../data/hosts".
        target = next.front() == '/' ? next : folder_of(target) + "/" + next;
    }
    return Status::failure(errno_description(ELOOP, path));
}

}  // namespace

int write_all(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A short write is no error; the next round sends the rest. With 10 bytes to write and 4
        // taken, it goes on at byte 4 with 6 left.
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

Status replace_file_through_links(const std::string& path, std::string_view bytes)
{
    return replace_file_through_links(path, [bytes](int fd) { return write_all(fd, bytes); });
}

Status replace_file_through_links(const std::string& path, const ContentWriter& write_content)
{
    std::string target;
    if (Status found = link_target(path, target); !found)
        return found;
    return replace_file(target, write_content);
}

Status read_whole_file(const std::string& path, std::string& bytes, int* error_number)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(errno, path, error_number);
    struct stat info {};
    // The size is only a hint to save reallocations. The loop below reads until end of file, so a
    // file that grows or reports no size is still read whole.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return failure(error, path, error_number);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return Status::success();
}

Status create_new_file(const std::string& path, std::string_view bytes, unsigned mode, int* error_number)
{
    // O_EXCL makes the check for an existing file and the creation one step. Every later failure
    // therefore concerns a file this call created, which is why the unlink below can't remove
    // somebody else's.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return failure(errno, path, error_number);
    int error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // close can report a write error that did not show earlier, so its result counts too, but the
    // first error is the one kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        if (error_number != nullptr)
            *error_number = error;
        return Status::failure(errno_description(error));
    }
    return Status::success();
}

Status replace_file(const std::string& path, std::string_view bytes)
{
    return replace_file(path, [bytes](int fd) { return write_all(fd, bytes); });
}

// The rename replaces the name at path itself, so a symbolic link there would become a plain file;
// replace_file_through_links resolves it beforehand.
Status replace_file(const std::string& path, const ContentWriter& write_content)
{
    struct stat old_file {};
    const bool has_old_file = ::stat(path.c_str(), &old_file) == 0;

    std::string temporary;
    int fd = -1;
    // Only a name already taken is worth another suffix. Any other error, such as a missing
    // folder, would come back each time and ends the loop.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = path + ".tmp-" + random_suffix();
        // 0666 lets the umask decide, as for any newly created file.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Status::failure(errno_description(errno, path));

    int error = 0;
    // Set before any content is written: with an old file of mode 0600 and a umask of 022, the
    // temporary starts as 0644 and would otherwise expose the new content. The mask drops the file
    // type bits and keeps the permission, setuid, setgid and sticky bits.
    if (has_old_file && ::fchmod(fd, old_file.st_mode & 07777) != 0)
        error = errno;
    if (error == 0) {
        try {
            error = write_content(fd);
        } catch (...) {
            // Out of memory while producing the content: the old file stays, and no stray temporary.
            ::close(fd);
            ::unlink(temporary.c_str());
            throw;
        }
    }
    // The content must reach the disk before the rename does, or a crash could leave the name
    // pointing at an incomplete file.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Status::failure(errno_description(error));
    }
    sync_folder(folder_of(path));
    return Status::success();
}

}  // namespace corvane
