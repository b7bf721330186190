// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/hosts_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

namespace corvane::writer {

namespace {

constexpr int MAX_LINKS = 40;

std::deque<std::string> split_path(const std::string& path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path.empty() ? "/" : path;
}

std::string octal_mode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool shared_sticky(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why a folder is not safe to write through, or nothing.
std::string folder_problem(const struct stat& info, const std::string& path)
{
    if (!trusted_owner(info.st_uid))
        return "the folder " + path + " belongs to user " + std::to_string(info.st_uid);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return "the folder " + path + " can be changed by other users (mode " + octal_mode(info.st_mode) + ")";
    return {};
}

std::unexpected<std::string> refuse(const std::string& hosts_path, const std::string& why)
{
    return failure("refusing to write " + hosts_path + ": " + why);
}

// A relative path is taken from the working folder, as open() would.
Result<std::string> absolute_path(const std::string& hosts_path)
{
    if (!hosts_path.empty() && hosts_path.front() == '/')
        return hosts_path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return refuse(hosts_path, errno_description(errno));
    return std::string(cwd) + "/" + hosts_path;
}

// A step that either fails or goes on to the next component.
Result<bool> go_on(const Status& step)
{
    if (!step)
        return std::unexpected(step.error());
    return false;
}

// The walk down a path, one component at a time, holding the folder reached so far open.
class PathWalk {
public:
    PathWalk(const std::string& hosts_path, std::deque<std::string> parts)
        : hosts_path_(hosts_path), pending_(std::move(parts))
    {}

    bool finished() const { return pending_.empty(); }

    // Opens the folder at `resolved_`. Every folder in it has passed the checks, so nobody but root
    // can change it.
    Status open_resolved()
    {
        const std::string path = join(resolved_);
        folder_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder_.valid() || ::fstat(folder_.get(), &folder_info_) != 0)
            return refuse(hosts_path_, errno_description(errno, path));
        if (std::string problem = folder_problem(folder_info_, path); !problem.empty())
            return refuse(hosts_path_, problem);
        return Status{};
    }

    // Takes the next component: true once target names the file, false to go on.
    Result<bool> step(HostsTarget& target)
    {
        const std::string part = pending_.front();
        pending_.pop_front();
        const bool last = pending_.empty();
        if (part == ".")
            return false;
        if (part == "..") {
            if (!resolved_.empty())
                resolved_.pop_back();
            return go_on(open_resolved());
        }
        const std::string here = join(resolved_) == "/" ? "/" + part : join(resolved_) + "/" + part;
        struct stat info {};
        if (::fstatat(folder_.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return missing(errno, part, here, last, target);
        if (shared_sticky(folder_info_) && !trusted_owner(info.st_uid))
            return refuse(hosts_path_, here + " belongs to user " + std::to_string(info.st_uid) +
                                           " in the shared folder " + join(resolved_));
        if (S_ISLNK(info.st_mode))
            return go_on(follow_link(part, here, info, last));
        if (last)
            return take_file(part, here, info, target);
        return go_on(enter_folder(part, here, info));
    }

private:
    // A component that is not there: only the last one, not named by a link and not in a shared
    // folder, may be created.
    Result<bool> missing(int error, const std::string& part, const std::string& here, bool last, HostsTarget& target)
    {
        if (error == ENOENT && last && !last_came_through_link_ && !shared_sticky(folder_info_)) {
            target.directory = std::move(folder_);
            target.directory_path = join(resolved_);
            target.name = part;
            target.exists = false;
            return true;
        }
        if (error == ENOENT && last && last_came_through_link_)
            return refuse(hosts_path_, "it is a link to " + here + ", which does not exist");
        if (error == ENOENT && last)
            return refuse(hosts_path_, "it would be created in the shared folder " + join(resolved_));
        return refuse(hosts_path_, errno_description(error, here));
    }

    // A link root owns: its target's components come next, from the root folder when it is absolute.
    Status follow_link(const std::string& part, const std::string& here, const struct stat& info, bool last)
    {
        if (++links_ > MAX_LINKS)
            return refuse(hosts_path_, errno_description(ELOOP, here));
        if (!trusted_owner(info.st_uid))
            return refuse(hosts_path_, "the link " + here + " belongs to user " + std::to_string(info.st_uid));
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(folder_.get(), part.c_str(), link.data(), link.size());
        if (length < 0)
            return refuse(hosts_path_, errno_description(errno, here));
        link.resize(static_cast<std::size_t>(length));
        std::deque<std::string> inner = split_path(link);
        pending_.insert(pending_.begin(), inner.begin(), inner.end());
        last_came_through_link_ = last || last_came_through_link_;
        if (!link.empty() && link.front() == '/') {
            resolved_.clear();
            return open_resolved();
        }
        return Status{};
    }

    // The last component: a regular file only root (or the helper's user) can change.
    Result<bool> take_file(const std::string& part, const std::string& here, const struct stat& info,
                           HostsTarget& target)
    {
        if (!S_ISREG(info.st_mode))
            return refuse(hosts_path_, here + " is not a regular file");
        if (!trusted_owner(info.st_uid))
            return refuse(hosts_path_, here + " belongs to user " + std::to_string(info.st_uid));
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return refuse(hosts_path_, here + " can be changed by other users (mode " + octal_mode(info.st_mode) + ")");
        target.directory = std::move(folder_);
        target.directory_path = join(resolved_);
        target.name = part;
        target.exists = true;
        target.file = info;
        return true;
    }

    // A folder on the way, opened without following a link and checked before it is used.
    Status enter_folder(const std::string& part, const std::string& here, const struct stat& info)
    {
        if (!S_ISDIR(info.st_mode))
            return refuse(hosts_path_, errno_description(ENOTDIR, here));
        UniqueFd next(::openat(folder_.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat next_info {};
        if (!next.valid() || ::fstat(next.get(), &next_info) != 0)
            return refuse(hosts_path_, errno_description(errno, here));
        if (std::string problem = folder_problem(next_info, here); !problem.empty())
            return refuse(hosts_path_, problem);
        resolved_.push_back(part);
        folder_ = std::move(next);
        folder_info_ = next_info;
        return Status{};
    }

    const std::string& hosts_path_;
    std::deque<std::string> pending_;
    std::vector<std::string> resolved_;
    UniqueFd folder_;
    struct stat folder_info_ {};
    int links_ = 0;
    bool last_came_through_link_ = false;
};

}  // namespace

bool trusted_owner(uid_t uid)
{
    return uid == 0 || uid == ::geteuid();
}

Status resolve_hosts_target(const std::string& hosts_path, HostsTarget& target)
{
    const Result<std::string> absolute = absolute_path(hosts_path);
    if (!absolute)
        return std::unexpected(absolute.error());
    PathWalk walk(hosts_path, split_path(*absolute));
    if (Status opened = walk.open_resolved(); !opened)
        return opened;
    while (!walk.finished()) {
        const Result<bool> found = walk.step(target);
        if (!found)
            return std::unexpected(found.error());
        if (*found)
            return Status{};
    }
    return refuse(hosts_path, "the path names no file");
}

}  // namespace corvane::writer
