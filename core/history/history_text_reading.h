// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/history/history_folder.h"
#include "core/history/history_index.h"
#include "core/history/history_version_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::history {

// Reading the kept texts back. Nothing is taken on trust: every size a file or the index declares is
// checked against the file's real size and the history's limits before anything is allocated, every
// piece against its hash, a version's file against its number and the index's entry, and every
// whole text against its hash. A text that fails any check is reported damaged and never handed out.

// The header and manifest of version `number`'s file only, not the pieces after it (a first version
// holds every piece of a long text). A file that names another number fails.
Status read_version_manifest(const HistoryFolder& folder, std::uint64_t number, VersionManifest& manifest);

// The text of the version the record describes.
Status read_version_text(const HistoryFolder& folder, const VersionRecord& record, std::string& text);

// The original's bytes. One kept by an older copy, without a hash, is checked only as far as its
// frame allows (its size, and no managed block, which an original never holds).
Status read_original_text(const HistoryFolder& folder, const OriginalRecord& original, std::string& text);

// Whether text holds a begin marker line: a file Corvane wrote, never one it found.
bool holds_managed_block(std::string_view text);

// "original.zst"
extern const char* const ORIGINAL_FILE_NAME;

}  // namespace corvane::history
