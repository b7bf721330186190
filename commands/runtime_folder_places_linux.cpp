// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/runtime_folder_places.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace corvane::ui {

std::string session_runtime_folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr ? std::string(runtime) : std::string();
}

std::string user_cache_folder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // The XDG rules say a relative value is to be ignored.
    if (cache != nullptr && cache[0] == '/')
        return cache;
    return QFile::encodeName(QDir::homePath()).toStdString() + "/.cache";
}

}  // namespace corvane::ui
