#include "history_files.h"

#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace corvane::history {

Status make_private_folder(const std::string& folder)
{
    const std::filesystem::path path(folder);
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Status::failure(errno_description(errno, folder));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return Status::failure(errno_description(errno, folder));
    if (!S_ISDIR(info.st_mode))
        return Status::failure(errno_description(ENOTDIR, folder));
    // A folder made wider by hand or by an older copy is narrowed again, when it is ours.
    if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid())
        ::chmod(folder.c_str(), 0700);
    return Status::success();
}

Status write_private_file(const std::string& path, std::string_view bytes, Flush flush)
{
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());  // a leftover of a crashed writer with the same process id
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Status::failure(errno_description(errno, temporary));
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    if (error == 0)
        error = write_all(fd, bytes);
    if (error == 0 && flush == Flush::to_disk && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Status::failure(errno_description(error) + ": '" + path + "'");
    }
    if (flush != Flush::to_disk)
        return Status::success();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    return Status::success();
}

}  // namespace corvane::history
