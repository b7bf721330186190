// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace corvane::cli {

struct Invocation;
struct Io;

// What runs a verb: its exit status (cli/exit_status.h).
using VerbRunner = int (*)(const Invocation& call, Io& io);

// How each verb may be called, its help text and what runs it, in one row so that a verb the
// command line accepts always has something to run.
struct VerbSpec {
    std::string_view name;
    std::size_t min_operands;
    std::size_t max_operands;  // SIZE_MAX: any number
    bool takes_json;
    bool takes_yes;
    bool takes_replace;
    std::string_view synopsis;  // after "corvanectl "
    std::string_view help;      // the rest of the verb's --help text
    VerbRunner run;
};

// Every verb, in the order of the general help.
std::span<const VerbSpec> all_verbs();

// nullptr for an unknown verb.
const VerbSpec* find_verb(std::string_view name);

// The text of "corvanectl --help": every verb's synopsis and the exit statuses.
std::string_view general_help();

}  // namespace corvane::cli
