// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// Reading a file that something else may have put in our place: the store, the history, a file to
// import. Whoever wrote it may have left a FIFO (which would block the open or the read forever), a
// device (which never ends), a link to somewhere else, or a size that does not fit in memory. Each
// is refused before anything is allocated or waited on; the error text is user-facing.

enum class Links {
    // The last component may be a link: a user's store kept in a dotfiles folder.
    follow,
    // A link at the last component is refused (ELOOP): for root, and for files we made ourselves.
    refuse,
};

// Reads the regular file at path whole, when it is at most max_bytes long. Fails with
// "[Errno N] text: 'path'" for a failed open (the number also in *error_number), and with a plain
// sentence for a file that is not a regular file or is too large.
Status read_stored_file(const std::string& path, std::string& bytes, std::size_t max_bytes, Links links = Links::follow,
                        int* error_number = nullptr);

// The same for name inside the open folder folder_fd, never following a link at name; shown_path is
// the path the messages name.
Status read_stored_file_at(int folder_fd, const std::string& name, std::string_view shown_path, std::string& bytes,
                           std::size_t max_bytes, int* error_number = nullptr);

// Reads the whole of an open file descriptor after the same checks; shown_path names it in messages.
Status read_stored_fd(int fd, std::string_view shown_path, std::string& bytes, std::size_t max_bytes);

// "N MiB" or "N KiB" or "N bytes", for the messages about a cap.
std::string describe_size(std::size_t bytes);

}  // namespace corvane
