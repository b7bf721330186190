// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::cli {

// How each verb may be called, and its help text.
struct VerbSpec {
    std::string_view name;
    std::size_t min_operands;
    std::size_t max_operands;  // SIZE_MAX: any number
    bool takes_json;
    bool takes_yes;
    bool takes_replace;
    std::string_view synopsis;  // after "corvanectl "
    std::string_view help;      // the rest of the verb's --help text
};

// nullptr for an unknown verb.
const VerbSpec* find_verb(std::string_view name);

// The text of "corvanectl --help": every verb's synopsis and the exit statuses.
std::string_view general_help();

}  // namespace corvane::cli
