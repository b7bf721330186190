#pragma once

#include "status.h"

#include <string>
#include <string_view>

namespace corvane::history {

// The history folder and its files are the user's alone: folder 0700, files 0600, whatever the umask.

// Creates folder (and its parents) when missing.
Status make_private_folder(const std::string& folder);

// Replaces path with bytes through a temporary file in the same folder that is flushed and renamed
// over it, so a reader or a crash sees the old file or the new one, never a part. The folder is
// flushed too unless the caller flushes it later (a version file is always followed by the index,
// whose flush of the history folder makes both renames durable on a journaling file system).
Status write_private_file(const std::string& path, std::string_view bytes, bool flush_folder = true);

}  // namespace corvane::history
