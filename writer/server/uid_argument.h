// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::writer {

struct WindowUid {
    std::optional<uid_t> uid;
    std::string error;  // why the argument was refused, when uid is empty
};

// The window user's id from the arguments after "--server": all decimal digits, within the range of
// user ids. pkexec_uid is the caller that pkexec reports (PKEXEC_UID) or null when pkexec did not
// start us; a helper started through pkexec serves only the user who asked for it.
WindowUid parse_window_uid(const std::vector<std::string>& args, const char* pkexec_uid);

}  // namespace corvane::writer
