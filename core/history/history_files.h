#pragma once

#include "status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::history {

// The history folder and its files are the user's alone: folder 0700, files 0600, whatever the umask.

// Creates folder (and its parents) when missing.
Status make_private_folder(const std::string& folder);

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

// Replaces path with bytes through a temporary file in the same folder renamed over it, so a reader
// sees the old file or the new one, never a part.
Status write_private_file(const std::string& path, std::string_view bytes, Flush flush);

// The same for a file made in parts, so that a large one is never held whole: bytes are appended
// through a small buffer, a header can be filled in once the rest is known, and commit() renames the
// file into place. A writer dropped without a commit leaves nothing behind. After the first failure
// nothing more is written, and commit() reports it.
class PrivateFileWriter {
public:
    explicit PrivateFileWriter(std::string path);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter&) = delete;
    PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

    void append(std::string_view bytes);
    // Overwrites bytes appended before, from offset on.
    void write_at(std::uint64_t offset, std::string_view bytes);
    std::uint64_t size() const { return size_; }
    Status commit(Flush flush);

private:
    void flush_buffer();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    Status opened_ = Status::success();
    std::string buffer_;
    std::uint64_t size_ = 0;
    bool committed_ = false;
};

}  // namespace corvane::history
