#include "history_files.h"

#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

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

namespace {

// Large enough that a version file goes out in few writes, small beside the text it keeps.
constexpr std::size_t WRITE_BUFFER_BYTES = 256 * 1024;

}  // namespace

Status write_private_file(const std::string& path, std::string_view bytes, Flush flush)
{
    PrivateFileWriter file(path);
    file.append(bytes);
    return file.commit(flush);
}

PrivateFileWriter::PrivateFileWriter(std::string path)
    : path_(std::move(path)), temporary_(path_ + ".tmp-" + std::to_string(::getpid()))
{
    ::unlink(temporary_.c_str());  // a leftover of a crashed writer with the same process id
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        opened_ = Status::failure(errno_description(errno, temporary_));
        return;
    }
    if (::fchmod(fd_, 0600) != 0)
        error_ = errno;
}

PrivateFileWriter::~PrivateFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && opened_)
        ::unlink(temporary_.c_str());
}

void PrivateFileWriter::append(std::string_view bytes)
{
    size_ += bytes.size();
    if (fd_ < 0 || error_ != 0)
        return;
    if (buffer_.size() + bytes.size() > WRITE_BUFFER_BYTES) {
        flush_buffer();
        if (bytes.size() >= WRITE_BUFFER_BYTES) {
            if (error_ == 0)
                error_ = write_all(fd_, bytes);
            return;
        }
    }
    if (buffer_.capacity() < WRITE_BUFFER_BYTES)
        buffer_.reserve(WRITE_BUFFER_BYTES);
    buffer_.append(bytes);
}

void PrivateFileWriter::write_at(std::uint64_t offset, std::string_view bytes)
{
    flush_buffer();
    while (error_ == 0 && fd_ >= 0 && !bytes.empty()) {
        const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno != EINTR)
                error_ = errno;
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
}

void PrivateFileWriter::flush_buffer()
{
    if (error_ == 0 && fd_ >= 0 && !buffer_.empty())
        error_ = write_all(fd_, buffer_);
    buffer_.clear();
}

Status PrivateFileWriter::commit(Flush flush)
{
    if (!opened_)
        return opened_;
    flush_buffer();
    int error = error_;
    if (error == 0 && flush == Flush::to_disk && ::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(temporary_.c_str(), path_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary_.c_str());
        committed_ = true;  // nothing is left to remove
        return Status::failure(errno_description(error) + ": '" + path_ + "'");
    }
    committed_ = true;
    if (flush != Flush::to_disk)
        return Status::success();
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    return Status::success();
}

}  // namespace corvane::history
