// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/core/block_list_fixture.h"

namespace corvane::bench {

// Builds the same data on every call, from counters alone, so that runs can be compared. The block
// list goes in first: callers reach it as profiles[0] or by the name "Block list", so neither may
// change alone.
BlockListFixture make_block_list_fixture()
{
    constexpr int LINES = 200'000;
    BlockListFixture fixture;
    fixture.base = "127.0.0.1 localhost\n255.255.255.255 broadcasthost\n::1 localhost\n\n# printer\n"
                   "192.168.1.20 printer.lan\n";
    fixture.block_list.reserve(static_cast<std::size_t>(LINES) * 40);
    // The host part is unique while the domain repeats every 997 lines: n = 1000 gives
    // ad-1000.tracker-3.example.com.
    for (int n = 0; n < LINES; ++n) {
        fixture.block_list +=
            "0.0.0.0 ad-" + std::to_string(n) + ".tracker-" + std::to_string(n % 997) + ".example.com\n";
    }
    Profile blocker = make_profile("Block list", fixture.block_list);
    set_profile_checked(blocker, true);
    fixture.profiles.push_back(std::move(blocker));
    for (int i = 0; i < 50; ++i) {
        Profile p =
            make_profile("Project " + std::to_string(i),
                         "# staging hosts\n10.0." + std::to_string(i) + ".1 api.project-" + std::to_string(i) +
                             ".test\n10.0." + std::to_string(i) + ".2 web.project-" + std::to_string(i) + ".test\n");
        // Even numbers are enabled, 25 of the 50.
        set_profile_checked(p, i % 2 == 0);
        fixture.profiles.push_back(std::move(p));
    }
    return fixture;
}

}  // namespace corvane::bench
