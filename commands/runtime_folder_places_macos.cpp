// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/runtime_folder_places.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace corvane::ui {

std::string session_runtime_folder()
{
    // Set only by users who bring XDG habits along; it is checked like anywhere else.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr ? std::string(runtime) : std::string();
}

std::string user_cache_folder()
{
    return QFile::encodeName(QDir::homePath()).toStdString() + "/Library/Caches";
}

}  // namespace corvane::ui
