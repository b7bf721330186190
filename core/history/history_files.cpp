// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_files.h"

#include "core/history/history_folder.h"
#include "core/history/rename_no_replace.h"
#include "core/platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace corvane::history {

namespace {

// Large enough that a version file goes out in few writes, small beside the text it keeps.
constexpr std::size_t WRITE_BUFFER_BYTES = 256 * 1024;

}  // namespace

// The result of append needs no check here, because the writer remembers its first error and
// commit returns it.
Status write_private_file(int folder_fd, const std::string& name, const std::string& shown_path, std::string_view bytes,
                          Flush flush)
{
    PrivateFileWriter file(folder_fd, name, shown_path);
    file.append(bytes);
    return file.commit(flush);
}

// Keeps folder_fd without owning it; the caller must leave it open until the writer is destroyed,
// since commit and the destructor still use it. A failed open is stored in opened_ and reported by
// commit.
PrivateFileWriter::PrivateFileWriter(int folder_fd, std::string name, std::string shown_path)
    : folder_fd_(folder_fd),
      name_(std::move(name)),
      shown_path_(std::move(shown_path)),
      temporary_(temporary_name(name_))
{
    ::unlinkat(folder_fd_, temporary_.c_str(), 0);  // a leftover of a crashed writer with the same process id
    fd_ = ::openat(folder_fd_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        opened_ = failure(errno_description(errno, shown_path_ + temporary_.substr(name_.size())));
        return;
    }
    if (::fchmod(fd_, 0600) != 0)
        error_ = errno;
}

PrivateFileWriter::~PrivateFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Removes the temporary of a writer given up before commit. When the open failed, the name
    // isn't this writer's to remove.
    if (!committed_ && opened_)
        ::unlinkat(folder_fd_, temporary_.c_str(), 0);
}

void PrivateFileWriter::append(std::string_view bytes)
{
    // Counted before the error check, so size_ is the number of bytes handed in, not the number
    // written.
    size_ += bytes.size();
    if (fd_ < 0 || error_ != 0)
        return;
    // With 200 KiB held, another 100 KiB sends out the 200 and is then held itself, whereas 300
    // KiB is written directly after them, without a copy. Flushing first keeps the bytes in order.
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
    // Buffered bytes go out first, so that a range appended earlier is in the file before it is
    // overwritten. pwrite leaves the file position alone, and later appends continue where they
    // were.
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
    // Emptied after an error as well; commit fails then, so the bytes are of no more use.
    buffer_.clear();
}

Status PrivateFileWriter::commit(Flush flush, Existing existing)
{
    if (!opened_)
        return opened_;
    flush_buffer();
    int error = error_;
    if (error == 0 && flush == Flush::to_disk && ::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    // Keeps the destructor from closing the number again, which may by then belong to another
    // file.
    fd_ = -1;
    if (error == 0) {
        if (existing == Existing::keep)
            error = rename_no_replace(folder_fd_, temporary_.c_str(), name_.c_str());
        else if (::renameat(folder_fd_, temporary_.c_str(), folder_fd_, name_.c_str()) != 0)
            error = errno;
    }
    committed_ = true;  // nothing is left to remove
    if (error != 0) {
        ::unlinkat(folder_fd_, temporary_.c_str(), 0);
        if (error == EEXIST && existing == Existing::keep)
            return failure("'" + shown_path_ + "' exists already; it is never written over");
        return failure(errno_description(error) + ": '" + shown_path_ + "'");
    }
    // Syncing the folder makes the new name itself durable; the earlier fsync covered only the
    // content.
    if (flush == Flush::to_disk)
        ::fsync(folder_fd_);
    return Status{};
}

}  // namespace corvane::history
