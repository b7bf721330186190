// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane::history {

// Renames from to to, both inside the open folder folder_fd, and fails with EEXIST rather than
// replace a file already at to. Returns 0 or the errno of the failure.
int rename_no_replace(int folder_fd, const char* from, const char* to);

}  // namespace corvane::history
