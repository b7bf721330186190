// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

struct NumberedLine {
    std::size_t number = 0;  // from 1
    std::string text;
};

// How the hosts file differs from the text the profiles compose, line by line: the composed lines
// the file lacks and the file's lines that nothing composes, each with its line number. A line that
// only moved shows in neither; same_text is the byte-exact answer.
struct HostsDifference {
    bool same_text = true;
    std::vector<NumberedLine> missing;     // numbered in the composed text
    std::vector<NumberedLine> unexpected;  // numbered in the file
};

HostsDifference compare_hosts(std::string_view composed, std::string_view file);

}  // namespace corvane::cli
