// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/base/status.h"

#include <cstring>
#include <string>

namespace corvane {

std::string errno_description(int error_number)
{
    return "[Errno " + std::to_string(error_number) + "] " + std::strerror(error_number);
}

std::string errno_description(int error_number, std::string_view path)
{
    // The number comes in as an argument, so a later change of errno does not matter. The path
    // goes in as it is, without escaping quotes inside it.
    std::string text = errno_description(error_number);
    text += ": '";
    text += path;
    text += "'";
    return text;
}

}  // namespace corvane
