// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <cstdint>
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

// replace_file for `name` inside the open folder folder_fd, never through a link: the temporary is made
// and renamed relative to the folder, and a link at name is replaced, not followed. shown_path names
// the file in messages.
Status replace_file_at(int folder_fd, const std::string& name, std::string_view shown_path,
                       const ContentWriter& write_content);

// Copies the first `size` bytes of source_fd (fewer if it ends sooner) to a new file `name` in the
// open folder folder_fd (AT_FDCWD: name is a path), never through a link; fails with EEXIST rather
// than replace anything. The copy goes piece by piece, so the file's size costs no memory.
Status copy_to_new_file_at(int source_fd, std::uint64_t size, int folder_fd, const std::string& name, unsigned mode,
                           int* error_number = nullptr);

// Writes `bytes` to a new file at path; fails with EEXIST rather than replace anything.
Status create_new_file(const std::string& path, std::string_view bytes, unsigned mode, int* error_number = nullptr);

}  // namespace corvane
