#pragma once

#include "profile.h"
#include "status.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct StoreLoad {
    ProfileList profiles;
    // User-facing lines saying what was wrong with the file and what was done about it; empty for a
    // clean load or a missing file.
    std::vector<std::string> notes;
};

// The profile store file (DATA_FILE). Writes go through a temporary file in the same folder that is
// flushed and renamed over the store, so a crash or a full disk never leaves a half-written store.
// A file that could not be used as it stands (unreadable, or records that had to be dropped or
// repaired) is copied aside as "<path>.corrupt-<YYYYMMDD-HHMMSS>" before the first save over it.
class ProfileStore {
public:
    explicit ProfileStore(std::string path);

    const std::string& path() const { return path_; }

    // load_data. Never fails: what cannot be used is reported in notes.
    StoreLoad load();

    // save_data. On failure returns the description; the caller prints
    // "Error saving data: " + description on standard output.
    Status save(const ProfileList& profiles);

    // Where the unusable original was copied, once that has happened.
    const std::optional<std::string>& kept_aside_path() const { return kept_aside_path_; }

private:
    // Copies the unusable original to a fresh "<path>.corrupt-..." name; never overwrites a file.
    Status keep_original_aside();

    std::string path_;
    bool keep_aside_before_save_ = false;
    std::optional<std::string> kept_aside_path_;
};

class TextSink;

// The store text in its exact layout: {"profiles": [...]}, two-space indent, non-ASCII as itself,
// NaN / Infinity / -Infinity as bare words, no final line feed.
void write_store(TextSink& out, const ProfileList& profiles);
// write_store as one string, for a caller that needs the text itself rather than a file of it.
std::string dump_store(const ProfileList& profiles);

// The size of the pieces in which a store goes to a file or stream.
inline constexpr std::size_t STORE_WRITE_PIECE = 256 * 1024;

}  // namespace corvane
