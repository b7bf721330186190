// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_folder.h"

#include "core/platform/stored_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace corvane::history {

namespace {

// Opens the history's two folders and does the file work inside them. HistoryFolder::open checks
// the main folder, then versions, and keeps one descriptor for each; sizes, listings and removals
// go through these two. A HistoryFolder that was never opened is valid too: it lists nothing,
// gives sizes of 0 and removes nothing. The free functions at the end read stored files through a
// descriptor the caller passes in, and make or recognise the names of temporary files.
constexpr const char* VERSIONS_NAME = "versions";
constexpr std::string_view TEMPORARY_MARK = ".tmp-";
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string user_text(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[16384];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return "user " + std::string(found->pw_name);
    return "uid " + std::to_string(uid);
}

std::string link_refused(std::string_view path)
{
    return "'" + std::string(path) + "' is a link: the history is never read or kept through a link";
}

std::string open_failure(int error, std::string_view path)
{
    return error == ELOOP ? link_refused(path) : errno_description(error, path);
}

// A folder opened with O_DIRECTORY | O_NOFOLLOW fails with ENOTDIR at a link, as at a file.
std::string folder_open_failure(int error, int parent_fd, const std::string& name, const std::string& path)
{
    struct stat info {};
    // Only these two errors can mean a link or a file in the folder's place, so only then is the
    // name looked at again. Should that look fail, or find a folder by now, the message keeps the
    // first error.
    if ((error == ENOTDIR || error == ELOOP) && ::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return link_refused(path);
        if (!S_ISDIR(info.st_mode))
            return "'" + path + "' is not a folder";
    }
    return errno_description(error, path);
}

// A real folder, owned by the user running us.
Status check_owner(int fd, const std::string& path)
{
    // Asks the descriptor, not the path, so the answer is about the very folder opened, even if
    // the name has since been given to another.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failure(errno_description(errno, path));
    if (!S_ISDIR(info.st_mode))
        return failure(errno_description(ENOTDIR, path));
    if (info.st_uid != ::geteuid())
        return failure("'" + path + "' belongs to " + user_text(info.st_uid) + ", not to " + user_text(::geteuid()) +
                       ": the history is never read or kept in another user's folder");
    return Status{};
}

// A folder of ours, 0700: one made wider by hand or by an older copy is narrowed again.
Status check_own_folder(int fd, const std::string& path)
{
    if (Status owned = check_owner(fd, path); !owned)
        return owned;
    struct stat info {};
    // Mode 0755 & 077 gives 055, so the folder becomes 0700; 0700 & 077 gives 0 and it is left as
    // it is.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0)
        ::fchmod(fd, 0700);
    return Status{};
}

// Makes the folder at path when missing and opens it; the folder it goes in must be ours too, so
// that root never makes a folder of its own inside another user's.
int make_and_open_folder(const std::string& path, Status& status)
{
    const std::filesystem::path as_path(path);
    // "/data/history" splits into "/data" and "history"; a bare "history" has no parent, so "."
    // stands in for it and the open below has a folder to work on.
    const std::string parent = as_path.has_parent_path() ? as_path.parent_path().string() : std::string(".");
    const std::string name = as_path.filename().string();
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
    // The folder above may be a link (a data folder kept with the user's dotfiles); ours all the same.
    const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0) {
        status = failure(errno_description(errno, parent));
        return -1;
    }
    status = check_owner(parent_fd, parent);
    int fd = -1;
    // Nothing is made unless the parent passed its check. EEXIST is no failure: what already
    // stands there is judged by the openat below, which accepts a real folder only.
    if (status && ::mkdirat(parent_fd, name.c_str(), 0700) != 0 && errno != EEXIST)
        status = failure(errno_description(errno, path));
    if (status) {
        fd = ::openat(parent_fd, name.c_str(), FOLDER_FLAGS);
        if (fd < 0)
            status = failure(folder_open_failure(errno, parent_fd, name, path));
    }
    ::close(parent_fd);
    return fd;
}

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The names in an open folder, "." and ".." left out. A fresh descriptor of the same folder, so that
// reading it never moves the position of the one kept open.
template <typename OnName>
void for_each_name(int folder_fd, OnName on_name)
{
    if (folder_fd < 0)
        return;
    const int fd = ::openat(folder_fd, ".", FOLDER_FLAGS);
    if (fd < 0)
        return;
    // From here dir owns fd and closedir closes it; only when fdopendir fails is fd still ours to
    // close.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name(item->d_name);
        if (name != "." && name != "..")
            on_name(std::string(name));
    }
    ::closedir(dir);
}

std::uint64_t regular_file_size(int folder_fd, std::string_view name)
{
    struct stat info {};
    if (folder_fd < 0 || ::fstatat(folder_fd, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

HistoryFolder::~HistoryFolder()
{
    if (versions_fd_ >= 0)
        ::close(versions_fd_);
    if (fd_ >= 0)
        ::close(fd_);
}

// The -1 left in other matters: both destructors run, and the same number closed twice could close
// a descriptor opened elsewhere in between.
HistoryFolder::HistoryFolder(HistoryFolder&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      versions_fd_(std::exchange(other.versions_fd_, -1))
{}

HistoryFolder& HistoryFolder::operator=(HistoryFolder&& other) noexcept
{
    if (this != &other) {
        // gone takes over our descriptors and closes them at the end of this block. open relies on
        // this: assigning HistoryFolder() to a folder closes whatever it held.
        HistoryFolder gone(std::move(*this));
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        versions_fd_ = std::exchange(other.versions_fd_, -1);
    }
    return *this;
}

// Opens the main folder, then versions in it, checking each once it is open. With Create::no two
// outcomes succeed short of a full open: a missing main folder leaves exists() false, and a main
// folder without versions leaves exists() true but has_versions() false, so callers must test each
// on its own.
Status HistoryFolder::open(const std::string& path, Create create, HistoryFolder& folder)
{
    folder = HistoryFolder();
    folder.path_ = path;
    Status opened = Status{};
    int fd = -1;
    if (create == Create::yes) {
        fd = make_and_open_folder(path, opened);
    } else {
        fd = ::open(path.c_str(), FOLDER_FLAGS);
        if (fd < 0 && errno != ENOENT)
            opened = failure(folder_open_failure(errno, AT_FDCWD, path, path));
    }
    if (fd < 0)
        return opened;
    folder.fd_ = fd;
    if (Status checked = check_own_folder(fd, path); !checked) {
        folder = HistoryFolder();
        return checked;
    }

    const std::string versions_path = folder.shown(VERSIONS_NAME);
    if (create == Create::yes && ::mkdirat(fd, VERSIONS_NAME, 0700) != 0 && errno != EEXIST)
        return failure(errno_description(errno, versions_path));
    const int versions = ::openat(fd, VERSIONS_NAME, FOLDER_FLAGS);
    if (versions < 0) {
        const int error = errno;
        return error == ENOENT && create == Create::no
                   ? Status{}
                   : failure(folder_open_failure(error, fd, VERSIONS_NAME, versions_path));
    }
    folder.versions_fd_ = versions;
    if (Status checked = check_own_folder(versions, versions_path); !checked) {
        folder = HistoryFolder();
        return checked;
    }
    return Status{};
}

std::string HistoryFolder::shown(std::string_view name) const
{
    return path_ + "/" + std::string(name);
}

std::string HistoryFolder::shown_version(std::string_view name) const
{
    return path_ + "/" + VERSIONS_NAME + "/" + std::string(name);
}

std::uint64_t HistoryFolder::file_size(std::string_view name) const
{
    return regular_file_size(fd_, name);
}

std::uint64_t HistoryFolder::version_file_size(std::string_view name) const
{
    return regular_file_size(versions_fd_, name);
}

// A version's name is digits without a leading zero: "12" counts, "012" does not, so no two names
// give one number. The limit of 19 digits keeps stoull in range: 9999999999999999999 fits 64 bits,
// while 20 digits may not and would throw. The kind of file is not checked, so a link named "12"
// is listed with size 0.
std::map<std::uint64_t, std::uint64_t> HistoryFolder::version_files(std::vector<std::string>* temporary) const
{
    std::map<std::uint64_t, std::uint64_t> files;
    for_each_name(versions_fd_, [&](const std::string& name) {
        if (all_digits(name) && name.size() <= 19 && name[0] != '0')
            files[std::stoull(name)] = version_file_size(name);
        else if (temporary != nullptr && is_temporary_name(name))
            temporary->push_back(name);
    });
    return files;
}

std::vector<std::string> HistoryFolder::temporary_files() const
{
    std::vector<std::string> names;
    for_each_name(fd_, [&](const std::string& name) {
        if (is_temporary_name(name))
            names.push_back(name);
    });
    return names;
}

// Flag 0 removes files and never a folder; at a link it removes the link, not what it points to.
// The result is not looked at, so a name already gone is no error.
void HistoryFolder::remove(std::string_view name) const
{
    if (fd_ >= 0)
        ::unlinkat(fd_, std::string(name).c_str(), 0);
}

void HistoryFolder::remove_version(std::string_view name) const
{
    if (versions_fd_ >= 0)
        ::unlinkat(versions_fd_, std::string(name).c_str(), 0);
}

// On success the caller owns fd and must close it; on failure fd is -1 and size 0. *error_number
// is set only when the open itself fails, so a file refused for its kind or size leaves it as the
// caller had it.
Status open_stored_file(int folder_fd, const std::string& name, const std::string& shown_path, std::uint64_t max_bytes,
                        int& fd, std::uint64_t& size, int* error_number)
{
    fd = -1;
    size = 0;
    // Without blocking, so that a FIFO put in a file's place never stops us.
    const int opened = ::openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (opened < 0) {
        const int error = errno;
        if (error_number != nullptr)
            *error_number = error;
        return failure(open_failure(error, shown_path));
    }
    struct stat info {};
    std::string problem;
    if (::fstat(opened, &info) != 0)
        problem = errno_description(errno, shown_path);
    else if (!S_ISREG(info.st_mode))
        problem = "'" + shown_path + "' is not a regular file";
    else if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > max_bytes)
        problem = "'" + shown_path + "' is larger than " + describe_size(max_bytes);
    if (!problem.empty()) {
        ::close(opened);
        return failure(problem);
    }
    fd = opened;
    size = static_cast<std::uint64_t>(info.st_size);
    return Status{};
}

Status read_stored_history_file(int folder_fd, const std::string& name, const std::string& shown_path,
                                std::uint64_t max_bytes, std::string& bytes, int* error_number)
{
    int error = 0;
    Status read = read_stored_file_at(folder_fd, name, shown_path, bytes, max_bytes, &error);
    if (error_number != nullptr)
        *error_number = error;
    if (!read && error == ELOOP)
        return failure(link_refused(shown_path));
    return read;
}

// pread leaves the file's own position alone and may give less than asked: for 10 bytes, a first
// read of 6 leaves done at 6, and the next asks for 4 at offset + 6. A size of 0 succeeds without
// a read.
Status read_exactly_at(int fd, std::uint64_t offset, std::size_t size, char* out, const std::string& shown_path)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failure(errno_description(errno, shown_path));
        }
        if (got == 0)
            return failure("'" + shown_path + "' is cut short");
        done += static_cast<std::size_t>(got);
    }
    return Status{};
}

std::string temporary_name(std::string_view name)
{
    return std::string(name) + std::string(TEMPORARY_MARK) + std::to_string(::getpid());
}

bool is_temporary_name(std::string_view name)
{
    // The last mark counts, and only digits may follow it up to the name's end. "index.json.tmp-"
    // has no digits and ".tmp-12" no name before the mark, so neither is taken.
    const std::size_t mark = name.rfind(TEMPORARY_MARK);
    return mark != std::string_view::npos && mark > 0 && all_digits(name.substr(mark + TEMPORARY_MARK.size()));
}

}  // namespace corvane::history
