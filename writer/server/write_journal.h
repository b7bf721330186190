// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "writer/protocol/unique_fd.h"

#include <string>
#include <string_view>

namespace corvane::writer {

// A hosts file that cannot be replaced by a rename (a mount point, a file with several names) is
// rewritten in place. Before the file is touched, the whole new text and the file it is meant for
// are written to a journal in a folder only root can change and flushed to disk; the journal goes
// once the file holds the text. A helper that starts and finds a journal finishes that write.
class WriteJournal {
public:
    explicit WriteJournal(std::string folder) : folder_(std::move(folder)) {}

    // Records text as meant for target_path, durably. Fails when the folder is not safe or full.
    Status record(const std::string& target_path, std::string_view text);
    void clear();

    // The write a journal holds, when it holds a whole one. A partial journal is removed: it was
    // never acted on.
    struct Pending {
        std::string target_path;
        std::string bytes;  // the journal file; text points into it
        std::string_view text;
    };
    bool pending(Pending& write);

private:
    Status open_folder(bool create, UniqueFd& folder) const;

    std::string folder_;
};

}  // namespace corvane::writer
