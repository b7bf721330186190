// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// What tells one version of the store file from the next without reading it: a save replaces the
// file by rename (a new inode), and an editor writing in place changes its size or time.
struct StoreStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;

    bool operator==(const StoreStamp&) const = default;
};

// The stamp of the file at path, following a symbolic link; a missing or unreadable file has none.
StoreStamp store_stamp(const std::string& path);

// The stamp of `name` inside the open folder folder_fd, without following a link there.
StoreStamp store_stamp_at(int folder_fd, const std::string& name);

}  // namespace corvane
