// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"

#include <string>

namespace corvane::cli {

// How 'list' shows a remote profile: "remote URL (every, block list): last result at time", or
// "" for an ordinary profile.
std::string remote_summary(const Profile& p);
// The same for --json: an object, or null for an ordinary profile.
nlohmann::ordered_json remote_json(const Profile& p);

}  // namespace corvane::cli
