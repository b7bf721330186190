// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/login_start.h"

#include "core/platform/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane::commands {

namespace {

std::string errno_text(int error_number, const std::string& path)
{
    return "[Errno " + std::to_string(error_number) + "] " + std::strerror(error_number) + ": '" + path + "'";
}

// The folder exists (made when missing, with its parents) and is the user's own, not a link.
Status own_folder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return failure(errno_text(errno, folder));
    // A user's autostart folder may be a link into a dotfiles folder; root follows none.
    struct stat info {};
    if ((::geteuid() == 0 ? ::lstat(folder.c_str(), &info) : ::stat(folder.c_str(), &info)) != 0)
        return failure(errno_text(errno, folder));
    if (!S_ISDIR(info.st_mode))
        return failure(folder + " is not a folder; the entry that starts Corvane at login was not written");
    if (info.st_uid != ::geteuid())
        return failure(folder + " belongs to another user; the entry that starts Corvane at login was not written");
    return {};
}

}  // namespace

std::string login_start_entry_path()
{
    const std::string folder = login_start_folder();
    return folder + "/io.github.corvane.Corvane" +
#ifdef __APPLE__
           ".plist";
#else
           ".desktop";
#endif
}

Status write_login_start_entry(std::string_view executable)
{
    if (Status folder = own_folder(login_start_folder()); !folder)
        return folder;
    return replace_file(login_start_entry_path(), login_start_entry_text(executable));
}

Status remove_login_start_entry()
{
    const std::string path = login_start_entry_path();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return failure(errno_text(errno, path));
    return {};
}

}  // namespace corvane::commands
