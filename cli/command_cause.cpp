// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/command_cause.h"

namespace corvane::cli {

namespace {

std::string& cause()
{
    static std::string text = "Command line";
    return text;
}

}  // namespace

void set_command_cause(const std::vector<std::string>& args)
{
    std::string text = "Command line:";
    for (const std::string& arg : args) {
        text += ' ';
        // One line in the history list, whatever an argument holds.
        for (char c : arg)
            text += (c == '\n' || c == '\r') ? ' ' : c;
    }
    cause() = std::move(text);
}

const std::string& command_cause()
{
    return cause();
}

}  // namespace corvane::cli
