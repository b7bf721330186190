// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/history_store.h"
#include "core/hosts/app_state.h"
#include "core/store/profile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

// What going back to a kept version changes, worked out before anything is changed (the window
// and corvanectl ask for confirmation first, naming the profiles that are gone).
struct RestorePlan {
    std::string base;                        // the version's lines outside its block, as a base text
    std::vector<std::string> enabled_names;  // the profiles its block holds, in block order
    std::vector<std::string> missing;        // of those, names no profile has any more
    // The original is written back byte for byte (its line ends, blank lines and last line as they
    // were), which composing a base text alone would not give.
    std::optional<std::string> exact_text;
};

RestorePlan plan_restore(std::string_view version_text, bool original, const ProfileList& profiles);

// Takes the version's base text and switches on the profiles its block named (as many of a shared
// name as the block held, first in list order) and every other one off. Profile contents stay as
// they are, so restoring the version a restore replaced gives back the state before it.
void apply_restore(AppState& state, const RestorePlan& plan);

// The text to write once apply_restore has run.
std::string restored_hosts_text(const AppState& state, const RestorePlan& plan);

// "Restored version 12", "Restored Before Corvane"
std::string restore_cause(const HistoryEntry& entry);

}  // namespace corvane::history
