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

Status refuse(const std::string& hosts_path, const std::string& why)
{
    return failure("refusing to write " + hosts_path + ": " + why);
}

}  // namespace

bool trusted_owner(uid_t uid)
{
    return uid == 0 || uid == ::geteuid();
}

Status resolve_hosts_target(const std::string& hosts_path, HostsTarget& target)
{
    std::string absolute = hosts_path;
    if (absolute.empty() || absolute.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return refuse(hosts_path, errno_description(errno));
        absolute = std::string(cwd) + "/" + hosts_path;
    }

    std::deque<std::string> pending = split_path(absolute);
    std::vector<std::string> resolved;
    UniqueFd folder;
    struct stat folder_info {};
    auto open_resolved = [&]() -> Status {
        // Every folder in `resolved` has passed the checks, so nobody but root can change it.
        const std::string path = join(resolved);
        folder.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid() || ::fstat(folder.get(), &folder_info) != 0)
            return refuse(hosts_path, errno_description(errno, path));
        if (std::string problem = folder_problem(folder_info, path); !problem.empty())
            return refuse(hosts_path, problem);
        return Status{};
    };
    if (Status opened = open_resolved(); !opened)
        return opened;

    int links = 0;
    bool last_came_through_link = false;
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        const bool last = pending.empty();
        if (part == ".")
            continue;
        if (part == "..") {
            if (!resolved.empty())
                resolved.pop_back();
            if (Status opened = open_resolved(); !opened)
                return opened;
            continue;
        }
        const std::string here = join(resolved) == "/" ? "/" + part : join(resolved) + "/" + part;
        struct stat info {};
        if (::fstatat(folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && last && !last_came_through_link && !shared_sticky(folder_info)) {
                target.directory = std::move(folder);
                target.directory_path = join(resolved);
                target.name = part;
                target.exists = false;
                return Status{};
            }
            if (error == ENOENT && last && last_came_through_link)
                return refuse(hosts_path, "it is a link to " + here + ", which does not exist");
            if (error == ENOENT && last)
                return refuse(hosts_path, "it would be created in the shared folder " + join(resolved));
            return refuse(hosts_path, errno_description(error, here));
        }
        if (shared_sticky(folder_info) && !trusted_owner(info.st_uid))
            return refuse(hosts_path, here + " belongs to user " + std::to_string(info.st_uid) +
                                          " in the shared folder " + join(resolved));
        if (S_ISLNK(info.st_mode)) {
            if (++links > MAX_LINKS)
                return refuse(hosts_path, errno_description(ELOOP, here));
            if (!trusted_owner(info.st_uid))
                return refuse(hosts_path, "the link " + here + " belongs to user " + std::to_string(info.st_uid));
            std::string link(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(folder.get(), part.c_str(), link.data(), link.size());
            if (length < 0)
                return refuse(hosts_path, errno_description(errno, here));
            link.resize(static_cast<std::size_t>(length));
            std::deque<std::string> inner = split_path(link);
            pending.insert(pending.begin(), inner.begin(), inner.end());
            last_came_through_link = last || last_came_through_link;
            if (!link.empty() && link.front() == '/') {
                resolved.clear();
                if (Status opened = open_resolved(); !opened)
                    return opened;
            }
            continue;
        }
        if (last) {
            if (!S_ISREG(info.st_mode))
                return refuse(hosts_path, here + " is not a regular file");
            if (!trusted_owner(info.st_uid))
                return refuse(hosts_path, here + " belongs to user " + std::to_string(info.st_uid));
            if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
                return refuse(hosts_path, here + " can be changed by other users (mode " +
                                              octal_mode(info.st_mode) + ")");
            target.directory = std::move(folder);
            target.directory_path = join(resolved);
            target.name = part;
            target.exists = true;
            target.file = info;
            return Status{};
        }
        if (!S_ISDIR(info.st_mode))
            return refuse(hosts_path, errno_description(ENOTDIR, here));
        UniqueFd next(::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat next_info {};
        if (!next.valid() || ::fstat(next.get(), &next_info) != 0)
            return refuse(hosts_path, errno_description(errno, here));
        if (std::string problem = folder_problem(next_info, here); !problem.empty())
            return refuse(hosts_path, problem);
        resolved.push_back(part);
        folder = std::move(next);
        folder_info = next_info;
    }
    return refuse(hosts_path, "the path names no file");
}

}  // namespace corvane::writer
