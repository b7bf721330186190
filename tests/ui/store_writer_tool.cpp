// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A second program writing the profile store the way every program of ours must: under the store
// lock, reading the store as it is and writing it back whole. The window tests run it beside an
// in-process window.
//
//   store_writer_tool STORE add ID NAME CONTENT [HOLD_MS]
//   store_writer_tool STORE set ID CONTENT [HOLD_MS]
//   store_writer_tool STORE remove ID [HOLD_MS]
//   store_writer_tool STORE raw BYTES          (no lock: a user's editor writing in place)
//
// With HOLD_MS, it prints "locked" once it holds the lock and has read the store, then keeps the lock
// that long before it writes.

#include "core/store/profile_store.h"
#include "core/store/store_lock.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

using namespace corvane;

namespace {

int fail(const std::string& what)
{
    std::fprintf(stderr, "store_writer_tool: %s\n", what.c_str());
    return 1;
}

Profile* find(ProfileList& profiles, const std::string& id)
{
    for (Profile& profile : profiles) {
        if (profile_id(profile) == id)
            return &profile;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return fail("usage: STORE add|set|remove|raw ...");
    const std::string store_path = argv[1];
    const std::string verb = argv[2];

    if (verb == "raw") {
        std::ofstream file(store_path, std::ios::binary | std::ios::trunc);
        file << argv[3];
        return file.flush() ? 0 : fail("cannot write " + store_path);
    }

    const int words = verb == "add" ? 6 : verb == "set" ? 5 : 4;
    if (argc < words)
        return fail("missing arguments for " + verb);
    const int hold_ms = argc > words ? std::stoi(argv[words]) : 0;

    StoreLock lock;
    if (Status locked = StoreLock::acquire(store_path, lock); !locked)
        return fail(locked.error());
    ProfileStore store(store_path);
    StoreLoad loaded = store.load();
    if (hold_ms > 0) {
        std::printf("locked\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    }

    ProfileList& profiles = loaded.profiles;
    const std::string id = argv[3];
    if (verb == "add") {
        Profile profile = make_profile(argv[4], argv[5]);
        profile["id"] = id;
        profiles.push_back(std::move(profile));
    } else if (verb == "set") {
        Profile* profile = find(profiles, id);
        if (profile == nullptr)
            return fail("no profile " + id);
        set_profile_content(*profile, argv[4]);
    } else if (verb == "remove") {
        std::erase_if(profiles, [&id](const Profile& profile) { return profile_id(profile) == id; });
    } else {
        return fail("unknown verb " + verb);
    }
    if (Status saved = store.save(profiles); !saved)
        return fail(saved.error());
    return 0;
}
