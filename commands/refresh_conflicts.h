// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/app_state.h"

#include <QString>

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace corvane::commands {

// Host names an enabled profile shares with lines in force elsewhere, each with the places that map
// it too ("Local Hosts" or another enabled profile's name).
using SharedNames = std::map<std::string, std::set<std::string>>;

// What an enabled profile runs into as the list stands: the names it shares, and how many lines in
// force share one of them.
struct ConflictsInForce {
    SharedNames names;
    std::size_t lines = 0;
};

ConflictsInForce conflicts_in_force(const AppState& state, std::size_t profile_index);

// What a refresh of the profile brought: the names shared in `after` but not in `before`, and where;
// empty when it brought none. A refresh never asks about conflicts, so the note says how to settle them.
QString new_conflicts_note(const QString& profile_name, const SharedNames& before, const SharedNames& after);

// The same for the command line's report: one indented line with how many more lines in force the
// profile's names clash with, or nothing when there are no more than before.
std::string more_conflicts_line(std::size_t lines_before, std::size_t lines_after);

}  // namespace corvane::commands
