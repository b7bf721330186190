// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/login_start.h"

#include "core/base/constants.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::commands {

namespace {

// An argument of the entry's Exec key: quoted, with the characters the quoting reserves escaped, then
// every backslash doubled again for the string the key's value is; '%' would start a field code.
std::string exec_argument(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string login_start_folder()
{
    // The XDG rules say a relative value is to be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base = (config != nullptr && config[0] == '/') ? std::string(config) : home_folder() + "/.config";
    return base + "/autostart";
}

std::string login_start_entry_text(std::string_view executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Corvane\n"
           "Comment=Switch host profiles from the tray\n"
           "Exec=" +
           exec_argument(executable) + " " + std::string(TRAY_SWITCH) +
           "\n"
           "Icon=io.github.corvane.Corvane\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace corvane::commands
