// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <utility>

namespace corvane {

// Outcome of an operation that can fail. The error text is user-visible, e.g.
// "[Errno 13] Permission denied: '/etc/hosts'" (see errno_description).
class Status {
public:
    static Status success() { return Status(); }
    static Status failure(std::string description) { return Status(std::move(description)); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    Status() = default;
    explicit Status(std::string description) : failed_(true), error_(std::move(description)) {}

    bool failed_ = false;
    std::string error_;
};

// "[Errno N] <strerror text>"
std::string errno_description(int error_number);
// "[Errno N] <strerror text>: '<path>'" for failures to open a file.
std::string errno_description(int error_number, std::string_view path);

}  // namespace corvane
