// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace corvane::bench {

// Inside a private mount namespace only: puts /etc/hosts, the helper's journal folder (/var/lib) and
// a home folder on the real disk, so that a write pays for its flushes as on a user's machine (the
// namespace's tmpfs flushes nothing). With `mount_point` a file on disk is bind-mounted over
// /etc/hosts, as in containers and CI runners, and the writer must rewrite it in place; otherwise
// /etc is a copy on disk in which hosts is a regular file, renamed over by the writer.
// Everything is unmounted and removed again when the layout goes, and the namespace's own file goes
// back over /etc/hosts.
class DiskLayout {
public:
    enum class Hosts { regular_file, mount_point };

    DiskLayout(Hosts kind, const std::string& hosts_text);
    ~DiskLayout();
    DiskLayout(const DiskLayout&) = delete;
    DiskLayout& operator=(const DiskLayout&) = delete;

    // Why the layout could not be made; empty when it stands.
    const std::string& problem() const { return problem_; }
    // A folder on the same disk, owned by root, for homes and copies.
    std::string scratch() const { return root_ + "/scratch"; }

private:
    bool mount_bind(const std::string& from, const std::string& onto);

    std::string root_;
    std::string problem_;
    int mounts_ = 0;
    bool hosts_mounted_ = false;
    bool hosts_unmounted_ = false;  // the namespace's own file over /etc/hosts, put back at the end
};

}  // namespace corvane::bench
