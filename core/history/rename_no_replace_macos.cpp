// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/rename_no_replace.h"

#include <stdio.h>

#include <cerrno>

namespace corvane::history {

int rename_no_replace(int folder_fd, const char* from, const char* to)
{
    return ::renameatx_np(folder_fd, from, folder_fd, to, RENAME_EXCL) == 0 ? 0 : errno;
}

}  // namespace corvane::history
