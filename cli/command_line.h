// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::cli {

// One call of corvanectl: VERB, its operands and its switches. Switches may stand anywhere after
// the verb; "--" ends them, so a profile may be named "--yes".
struct Invocation {
    std::string verb;
    std::vector<std::string> operands;
    bool json = false;
    bool yes = false;
    bool replace = false;
    bool help = false;
    bool all = false;   // 'off --all'
    bool none = false;  // 'group NAME --none'
    // A remote profile ('add NAME --url URL [--every WORD] [--no-block-list]').
    std::string url;
    std::string every;
    bool no_block_list = false;
};

struct ParsedCommandLine {
    std::optional<Invocation> invocation;
    std::string usage_error;    // set when invocation is empty and the call was wrong
    bool general_help = false;  // "corvanectl --help" or "corvanectl help"
    bool version = false;       // "corvanectl --version"
};

// args are the arguments after the program name.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace corvane::cli
