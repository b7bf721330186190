// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_launcher.h"

#include <mach-o/dyld.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace corvane::writer {

std::string own_executable_path()
{
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    // The path the program was started by may hold links and "..": callers compare and launch by it.
    char resolved[PATH_MAX];
    if (::realpath(buffer.data(), resolved) == nullptr)
        return buffer.data();
    return resolved;
}

}  // namespace corvane::writer
