// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/mount_point.h"

#include <fstream>
#include <sstream>

namespace corvane::writer {

namespace {

// mountinfo writes blanks, tabs, line feeds and backslashes in paths as three octal digits.
std::string unescape_octal(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash; a shorter tail is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                // For \040 the digits give 32, a blank; i moves on by 3 here and by 1 in the loop,
                // past all four characters.
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

}  // namespace

bool is_mount_point(const std::string& absolute_path)
{
    // If the file cannot be opened, the first getline fails and the result is false.
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string mount_id, parent_id, device, root, mount_point;
        // The fifth field is the mount point. It is unescaped after the split, since a decoded
        // blank would otherwise cut the path in two.
        if (fields >> mount_id >> parent_id >> device >> root >> mount_point &&
            unescape_octal(mount_point) == absolute_path)
            return true;
    }
    return false;
}

}  // namespace corvane::writer
