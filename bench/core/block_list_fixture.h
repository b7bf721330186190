// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"

#include <string>

namespace corvane::bench {

// A large ad-blocking list in one enabled profile plus fifty small profiles, half of them enabled:
// the heaviest store and hosts text a user is likely to build.
struct BlockListFixture {
    std::string base;
    std::string block_list;  // 200,000 lines, about 8 MB
    ProfileList profiles;
};

BlockListFixture make_block_list_fixture();

}  // namespace corvane::bench
