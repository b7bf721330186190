// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "core/text/text_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

// The name the first kept file goes by everywhere it is shown.
inline constexpr std::string_view ORIGINAL_CAUSE = "Before Corvane";

struct HistoryEntry {
    std::uint64_t number = 0;  // increasing, never reused; 0 for the original
    std::int64_t time = 0;     // seconds since the epoch
    std::string cause;         // what the user did, in their words ("Enabled Dev")
    std::uint64_t size = 0;    // bytes of the text
    bool original = false;
};

struct HistoryLimits {
    std::uint64_t max_stored_bytes = 256ULL << 20;
    std::size_t max_versions = 1000;
};

// <data folder>/history: every hosts text Corvane had written and confirmed, and the file as it
// was before Corvane's first write. The window and corvanectl both record, so every change holds
// a lock on the folder; readers need none, since every file is replaced by rename and a version
// file, once there, is never written again.
//
// The folder must be the running user's own (see HistoryFolder); nothing in it is trusted when it
// is read back: a text that fails a check of its sizes or its hashes is reported damaged, never
// handed out (see history_text_reading.h). No call throws.
//
// Texts are cut into pieces at line ends (see split_into_chunks) and a version stores only the
// pieces the version before it did not have, compressed, so a keystroke in an 8 MB block list
// costs a piece or two. The oldest versions go first when either limit is passed; the original
// is never pruned.
class HistoryStore {
public:
    explicit HistoryStore(std::string folder, HistoryLimits limits = {});

    const std::string& folder() const { return folder_; }

    // Newest first, the original (when kept) last.
    Status list(std::vector<HistoryEntry>& entries) const;
    // The text of a version, or with number 0 the original's bytes.
    Status read_text(std::uint64_t number, std::string& text) const;

    // Called before a write: keeps the file at hosts_path, byte for byte, as the original when
    // nothing was ever recorded, no original is kept and the file holds no managed block. Reads the
    // file only while that question is open; a missing file is nothing to keep.
    Status keep_original(const std::string& hosts_path, std::int64_t time);
    // The same from bytes already read.
    Status keep_original_bytes(std::string_view bytes, std::int64_t time);

    // Adds a version confirmed written. A text equal to the newest version's adds nothing
    // (*number then gives the newest's number). Prunes afterwards.
    //
    // The text is read in parts and never held whole: once from start to end for the hashes of its
    // pieces, then only where its new pieces lie. Besides the new version's file only those hashes
    // and one open piece are kept. A source that does not hold size() bytes, or whose new pieces
    // read differently the second time, fails and adds nothing.
    Status record(TextSource& text, std::string_view cause, std::int64_t time, std::uint64_t* number = nullptr);
    // The same for a text held whole.
    Status record(std::string_view text, std::string_view cause, std::int64_t time, std::uint64_t* number = nullptr);

    // Bytes the folder holds now (versions, original and index).
    std::uint64_t stored_bytes() const;

    // For a program's start: removes the temporary files of a write that was killed, and gives an
    // original kept by an older copy (which stored no hash) the hash of its bytes as they read now,
    // so that any later change of them is found out. Never waits: when another program holds the
    // lock, this is left to the next start. Does nothing where the folder is missing or not ours.
    void tidy();

private:
    std::string folder_;
    HistoryLimits limits_;
    // Set once keep_original has found the question closed; it never opens again.
    mutable bool original_settled_ = false;
};

// "<data folder>/history"
std::string history_folder_for(const std::string& data_folder);

}  // namespace corvane::history
