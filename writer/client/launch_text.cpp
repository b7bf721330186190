// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_launcher.h"

#include "writer/protocol/protocol.h"

#include <unistd.h>

#include <string>

namespace corvane::writer {

// Inside '...' a shell treats nothing as special but the quote itself, so each one closes the run,
// adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty text still gives one
// word, ''.
std::string shell_quote(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string osascript_statement(std::string_view executable_path, uid_t window_uid)
{
    std::string command_line = shell_quote(executable_path);
    command_line += ' ';
    command_line += SERVER_SWITCH;
    command_line += ' ';
    command_line += std::to_string(window_uid);

    std::string statement = "do shell script \"";
    // Second layer, for the AppleScript string: osascript strips these backslashes before the
    // shell sees the line. The path it's reads 'it'\\''s' at this stage.
    for (const char c : command_line) {
        if (c == '\\' || c == '"')
            statement += '\\';
        statement += c;
    }
    statement += "\" with administrator privileges";
    return statement;
}

std::vector<std::string> helper_launch_command(std::string_view executable_path, uid_t window_uid)
{
#ifdef __APPLE__
    return {"osascript", "-e", osascript_statement(executable_path, window_uid)};
#else
    std::vector<std::string> command;
    // Root needs no prompt, so the list then begins with the executable itself.
    if (::geteuid() != 0)
        command.emplace_back("pkexec");
    command.emplace_back(executable_path);
    command.emplace_back(SERVER_SWITCH);
    command.push_back(std::to_string(window_uid));
    return command;
#endif
}

}  // namespace corvane::writer
