// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/history/history_chunking.h"
#include "core/history/history_files.h"
#include "core/history/history_folder.h"
#include "core/history/history_store.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::history {

// The largest index.json read: far more than a thousand versions with long causes take.
inline constexpr std::uint64_t MAX_INDEX_BYTES = 16ULL << 20;

struct VersionRecord {
    HistoryEntry entry;
    std::vector<std::uint64_t> sources;  // other version files its pieces live in
    std::optional<ChunkHash> hash;       // of its whole text (pieces_hash); older entries have none
};

struct OriginalRecord {
    HistoryEntry entry;
    // Of its bytes. An original kept by an older copy has none until a writer takes it (see
    // adopt_original_hash).
    std::optional<ChunkHash> hash;
};

// history/index.json: what the history holds, oldest version first.
struct Index {
    std::uint64_t next = 1;
    std::optional<OriginalRecord> original;
    std::vector<VersionRecord> versions;
};

// A missing index is an empty history. The file is refused unless it is a regular file of at most
// MAX_INDEX_BYTES.
Status load_index(const HistoryFolder& folder, Index& index);
Status save_index(const HistoryFolder& folder, const Index& index, Flush flush);

}  // namespace corvane::history
