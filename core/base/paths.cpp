// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/base/constants.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace corvane {

std::string home_folder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

std::string app_support_dir()
{
#ifdef __APPLE__
    return home_folder() + "/Library/Application Support/Corvane";
#else
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative value is to be ignored.
    const std::string base = (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : home_folder() + "/.local/share";
    return base + "/Corvane";
#endif
}

std::string data_file()
{
    return app_support_dir() + "/" + std::string(STORE_FILE_NAME);
}

}  // namespace corvane
