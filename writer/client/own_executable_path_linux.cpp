// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_launcher.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace corvane::writer {

std::string own_executable_path()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink cuts a long path without an error and adds no terminating null. A result that
        // fills the buffer may be cut, so only a shorter one counts; otherwise the buffer doubles
        // and the link is read again.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace corvane::writer
