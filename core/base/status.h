// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/result.h"

#include <string>
#include <string_view>

namespace corvane {

// "[Errno N] <strerror text>"
std::string errno_description(int error_number);
// "[Errno N] <strerror text>: '<path>'" for failures to open a file.
std::string errno_description(int error_number, std::string_view path);

}  // namespace corvane
