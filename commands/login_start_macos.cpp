// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/login_start.h"

#include "core/base/constants.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::commands {

namespace {

// Builds the launchd property list that starts the program at login, and gives the per-user folder
// for such lists. The caller gets plain text back, with the executable's path passed through the
// escaping helper before it is spliced into the fixed XML.
std::string xml_text(std::string_view text)
{
    std::string escaped;
    // One pass over the source, so the ampersand of an inserted entity is not escaped a second
    // time: a&b comes out as a&amp;b.
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string login_start_folder()
{
    return home_folder() + "/Library/LaunchAgents";
}

std::string login_start_entry_text(std::string_view executable)
{
    // The path and the switch are separate array strings, so a path with spaces stays one argument
    // and needs no shell quoting.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "  <key>Label</key>\n"
           "  <string>io.github.corvane.Corvane</string>\n"
           "  <key>ProgramArguments</key>\n"
           "  <array>\n"
           "    <string>" +
           xml_text(executable) +
           "</string>\n"
           "    <string>" +
           std::string(TRAY_SWITCH) +
           "</string>\n"
           "  </array>\n"
           "  <key>RunAtLoad</key>\n"
           "  <true/>\n"
           "</dict>\n"
           "</plist>\n";
}

}  // namespace corvane::commands
