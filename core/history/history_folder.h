// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

// The history folder and its versions folder, each opened once and checked: a real folder (never a
// link), owned by the user running us. Every file in them is then opened, made, renamed and removed
// relative to these descriptors and never through a link, so a folder swapped for a link to some
// other folder after the check (by another program of the same user while root runs us, say)
// never leads a write or a removal there.
class HistoryFolder {
public:
    enum class Create {
        no,   // a missing folder is an empty history
        yes,  // made 0700 when missing, with its parents
    };

    HistoryFolder() = default;
    ~HistoryFolder();
    HistoryFolder(HistoryFolder&& other) noexcept;
    HistoryFolder& operator=(HistoryFolder&& other) noexcept;
    HistoryFolder(const HistoryFolder&) = delete;
    HistoryFolder& operator=(const HistoryFolder&) = delete;

    // With Create::no a missing folder opens as an empty one (exists() false). A folder narrowed
    // by hand to more than 0700 is narrowed again.
    static Status open(const std::string& path, Create create, HistoryFolder& folder);

    bool exists() const { return fd_ >= 0; }
    bool has_versions() const { return versions_fd_ >= 0; }
    int fd() const { return fd_; }
    int versions_fd() const { return versions_fd_; }
    const std::string& path() const { return path_; }

    // Paths for messages.
    std::string shown(std::string_view name) const;
    std::string shown_version(std::string_view name) const;

    // Bytes of a regular file in the folder (or in versions); 0 for anything else.
    std::uint64_t file_size(std::string_view name) const;
    std::uint64_t version_file_size(std::string_view name) const;

    // The version files by number with their sizes. Temporary files are left out; their names go to
    // *temporary when it is given.
    std::map<std::uint64_t, std::uint64_t> version_files(std::vector<std::string>* temporary = nullptr) const;
    // Names of the temporary files of interrupted writes in the folder itself ("index.json.tmp-123").
    std::vector<std::string> temporary_files() const;

    void remove(std::string_view name) const;
    void remove_version(std::string_view name) const;

private:
    std::string path_;
    int fd_ = -1;
    int versions_fd_ = -1;
};

// Opens name in the open folder folder_fd for reading, without blocking and never through a link,
// and checks that it is a regular file of at most max_bytes. *size gets its size.
Status open_stored_file(int folder_fd, const std::string& name, const std::string& shown_path, std::uint64_t max_bytes,
                        int& fd, std::uint64_t& size, int* error_number = nullptr);

// Reads a whole file of the folder the same way.
Status read_stored_history_file(int folder_fd, const std::string& name, const std::string& shown_path,
                                std::uint64_t max_bytes, std::string& bytes, int* error_number = nullptr);

// Reads size bytes at offset of an open file; fails when the file ends before them.
Status read_exactly_at(int fd, std::uint64_t offset, std::size_t size, char* out, const std::string& shown_path);

// The file names a writer gives its temporary files: "<name>.tmp-<process id>".
std::string temporary_name(std::string_view name);
bool is_temporary_name(std::string_view name);

}  // namespace corvane::history
