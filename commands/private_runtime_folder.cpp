// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/private_runtime_folder.h"

#include "commands/runtime_folder_places.h"
#include "writer/protocol/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::ui {

namespace {

using writer::UniqueFd;

constexpr const char* APP_FOLDER = "Corvane";
constexpr const char* RUN_FOLDER = "run";

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

Status open_failure(int error_number, const std::string& path)
{
    if (error_number == ELOOP)
        return failure(quoted(path) + " is a link");
    if (error_number == ENOTDIR)
        return failure(quoted(path) + " is not a folder");
    return failure(errno_description(error_number, path));
}

// The descriptor is checked, not the name, so nothing can be swapped in between.
Status belongs_to_this_user(int fd, const std::string& path, struct stat& info)
{
    if (::fstat(fd, &info) != 0)
        return failure(errno_description(errno, path));
    if (info.st_uid != ::geteuid())
        return failure(quoted(path) + " belongs to another user");
    return Status{};
}

Status session_folder_is_private(const std::string& path)
{
    if (path.empty())
        return failure("XDG_RUNTIME_DIR is not set");
    if (path[0] != '/')
        return failure("XDG_RUNTIME_DIR is not an absolute path: " + quoted(path));
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return open_failure(errno, path);
    struct stat info {};
    if (Status owned = belongs_to_this_user(fd.get(), path, info); !owned)
        return owned;
    // The session's folder is not ours to change: one that others may enter is passed over.
    if ((info.st_mode & 077) != 0)
        return failure("others may enter " + quoted(path));
    return Status{};
}

// `name` inside `parent`, made 0700 when missing, opened without following a link, and kept only
// when this user owns it. Its mode is set to 0700: it is this program's own folder.
Status open_own_folder(int parent, const char* name, const std::string& path, UniqueFd& folder)
{
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return failure(errno_description(errno, path));
    UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return open_failure(errno, path);
    struct stat info {};
    if (Status owned = belongs_to_this_user(fd.get(), path, info); !owned)
        return owned;
    // The umask may have left bits on, or taken the owner's off.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
        return failure(errno_description(errno, path));
    folder = std::move(fd);
    return Status{};
}

// A fresh account may have no cache folder yet. It is made only inside a folder of this user's own:
// one started with another user's HOME must not leave its folders there.
Status make_missing_folder(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    UniqueFd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_fd.valid())
        return open_failure(errno, parent);
    struct stat info {};
    if (Status owned = belongs_to_this_user(parent_fd.get(), parent, info); !owned)
        return owned;
    if (::mkdirat(parent_fd.get(), path.c_str() + slash + 1, 0700) != 0 && errno != EEXIST)
        return failure(errno_description(errno, path));
    return Status{};
}

Status make_cache_run_folder(const std::string& cache, std::string& folder)
{
    if (cache.empty() || cache[0] != '/')
        return failure("the cache folder is not an absolute path: " + quoted(cache));
    // The cache folder itself may be a link the user made; where it leads must be the user's.
    UniqueFd base(::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid() && errno == ENOENT) {
        if (Status made = make_missing_folder(cache); !made)
            return made;
        base.reset(::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!base.valid())
        return open_failure(errno, cache);
    struct stat info {};
    if (Status owned = belongs_to_this_user(base.get(), cache, info); !owned)
        return owned;

    const std::string app = cache + "/" + APP_FOLDER;
    UniqueFd app_folder;
    if (Status opened = open_own_folder(base.get(), APP_FOLDER, app, app_folder); !opened)
        return opened;
    const std::string run = app + "/" + RUN_FOLDER;
    UniqueFd run_folder;
    if (Status opened = open_own_folder(app_folder.get(), RUN_FOLDER, run, run_folder); !opened)
        return opened;
    folder = run;
    return Status{};
}

std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

Status private_runtime_folder(std::string& folder)
{
    folder.clear();
    const std::string session = without_trailing_slashes(session_runtime_folder());
    const Status session_ok = session_folder_is_private(session);
    if (session_ok) {
        folder = session;
        return session_ok;
    }
    const Status cache_ok = make_cache_run_folder(without_trailing_slashes(user_cache_folder()), folder);
    if (!cache_ok)
        return failure(session_ok.error() + "; " + cache_ok.error());
    return cache_ok;
}

}  // namespace corvane::ui
