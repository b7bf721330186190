// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_launcher.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace corvane::writer {

namespace {

std::optional<std::string> entry_problem(const std::string& path, bool folder)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno_description(errno, path);
    const char* kind = folder ? "the folder " : "the file ";
    if (info.st_uid != 0)
        return kind + path + " belongs to uid " + std::to_string(info.st_uid) + ", not root";
    // The sticky bit makes no difference: a folder with mode 1777 is still reported as writable by
    // others. When both bits are set, the reason names others.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return kind + path + " is writable by " + ((info.st_mode & S_IWOTH) != 0 ? "others" : "its group");
    if (!folder && !S_ISREG(info.st_mode))
        return path + " is not a regular file";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> not_root_only_reason(const std::string& path)
{
    // Links are resolved first: what counts is every folder that the resolved file hangs from.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    // A path that cannot be resolved yields a reason too, so callers get nothing back only after
    // every check has passed.
    if (!resolved)
        return errno_description(errno, path);
    const std::string file = resolved.get();
    if (std::optional<std::string> problem = entry_problem(file, false))
        return problem;
    // Walks up from the file's own folder: /usr/bin/x checks /usr/bin (slash at 8), then /usr
    // (slash at 4), and stops at slash 0.
    for (std::size_t slash = file.rfind('/'); slash != std::string::npos && slash > 0;
         slash = file.rfind('/', slash - 1)) {
        if (std::optional<std::string> problem = entry_problem(file.substr(0, slash), true))
            return problem;
    }
    // At slash 0 the substring would be empty, so the root folder is checked by name.
    return entry_problem("/", true);
}

}  // namespace corvane::writer
