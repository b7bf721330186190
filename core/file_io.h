#pragma once

#include "status.h"

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Writes every byte, going on after interrupted or short writes. Returns 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes);

// Reads the whole file into `bytes`. A failure is described as "[Errno N] text: 'path'"; its number
// is also stored in *error_number when that is given.
Status read_whole_file(const std::string& path, std::string& bytes, int* error_number = nullptr);

// Replaces the file at path with `bytes` through a temporary file in the same folder that is flushed
// to disk and renamed over it, so readers see the old or the new file, never a mix. An existing
// file's permission bits are kept.
Status replace_file(const std::string& path, std::string_view bytes);

// Produces a file's content into fd, in as many writes as it likes; returns 0 or the errno of the failure.
using ContentWriter = std::function<int(int fd)>;

// replace_file with content written by write_content, so a large content need never be held whole.
// When write_content fails (a full disk), the file at path is left as it was.
Status replace_file(const std::string& path, const ContentWriter& write_content);

// replace_file for a path that may be a symbolic link (a store kept in a dotfiles folder): the
// link is followed to the file it names, which is replaced beside itself, and the link stays a link.
// A link whose target does not exist yet gets that target created.
Status replace_file_through_links(const std::string& path, std::string_view bytes);
Status replace_file_through_links(const std::string& path, const ContentWriter& write_content);

// Writes `bytes` to a new file at path; fails with EEXIST rather than replace anything.
Status create_new_file(const std::string& path, std::string_view bytes, unsigned mode, int* error_number = nullptr);

}  // namespace corvane
