// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/app_state.h"
#include "core/hosts/conflicts.h"

#include <cstddef>

namespace corvane {

// The state changes behind a profile's check box, shared by the window and corvanectl so that both
// switch profiles by the same rules. Asking the user about conflicts stays with the caller.

// Switches the profile at index on. `accepted` are the conflicts that enable_conflicts found and the
// user agreed to switch off: they get this profile's marker. Pass empty conflicts when there were none.
void enable_profile(AppState& state, std::size_t index, const EnableConflicts& accepted);

// Switches the profile at index off; every line it had switched off comes back.
void disable_profile(AppState& state, std::size_t index);

// Removes the profile at index. An enabled profile first gives back the lines it switched off; with
// keep_lines its own lines then move into the base text under the preserved-from header.
void remove_profile(AppState& state, std::size_t index, bool keep_lines);

}  // namespace corvane
