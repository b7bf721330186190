// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <expected>
#include <string>
#include <utility>

namespace corvane {

// The one shape of an operation that can fail: its value, or why it failed in words a user can read,
// e.g. "[Errno 13] Permission denied: '/etc/hosts'" (see errno_description). Where a caller must tell
// kinds of failure apart, it uses std::expected with an error type of its own.
template <typename T>
using Result = std::expected<T, std::string>;

// An operation with nothing to return: `{}` on success.
using Status = Result<void>;

inline std::unexpected<std::string> failure(std::string description)
{
    return std::unexpected<std::string>(std::move(description));
}

// The error of a result, or "" for a success: for a message built before the outcome is looked at.
template <typename T>
const std::string& error_text(const Result<T>& result)
{
    static const std::string none;
    return result ? none : result.error();
}

}  // namespace corvane
