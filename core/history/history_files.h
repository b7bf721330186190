// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::history {

// The history's files are the user's alone: 0600 whatever the umask, in a folder opened once
// (see HistoryFolder) and named relative to it.

// How long a write waits for the disk before it returns.
enum class Flush {
    // The file and the folder entry are on the disk: for what can never be made again, the original.
    to_disk,
    // Renamed into place only. A version costs about what copying its text costs, which waiting for
    // the disk on every save would triple; after a power cut the journaling file systems we run on
    // still give the old file or the new one, and a piece lost anyway fails its hash check on reading,
    // so a damaged version is reported, never restored wrong.
    rename_only,
};

// What a commit does to a file already at the name.
enum class Existing {
    replace,  // the index, replaced on every change
    keep,     // a version file: its number is never given twice, so an existing one is a fault
};

// Replaces name in the open folder folder_fd with bytes through a temporary file in the same folder
// renamed over it, so a reader sees the old file or the new one, never a part. shown_path names the
// file in messages.
Status write_private_file(int folder_fd, const std::string& name, const std::string& shown_path, std::string_view bytes,
                          Flush flush);

// The same for a file made in parts, so that a large one is never held whole: bytes are appended
// through a small buffer, a header can be filled in once the rest is known, and commit() renames the
// file into place. A writer dropped without a commit leaves nothing behind. After the first failure
// nothing more is written, and commit() reports it. The folder must stay open while it is in use.
class PrivateFileWriter {
public:
    PrivateFileWriter(int folder_fd, std::string name, std::string shown_path);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter&) = delete;
    PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

    void append(std::string_view bytes);
    // Overwrites bytes appended before, from offset on.
    void write_at(std::uint64_t offset, std::string_view bytes);
    std::uint64_t size() const { return size_; }
    Status commit(Flush flush, Existing existing = Existing::replace);

private:
    void flush_buffer();

    int folder_fd_;
    std::string name_;
    std::string shown_path_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    Status opened_ = Status{};
    std::string buffer_;
    std::uint64_t size_ = 0;
    bool committed_ = false;
};

}  // namespace corvane::history
