// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/store/profile.h"

#include <cstddef>
#include <string_view>

namespace corvane::cli {

// The position of the profile named by `ref`: its id, or else its exact name. Two profiles may share
// a name; such a name is refused with their ids, so a script never changes the wrong one.
Status find_profile_index(const ProfileList& profiles, std::string_view ref, std::size_t& index);

}  // namespace corvane::cli
