// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"
#include "writer/server/write_journal.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::writer {

// Replaces the hosts file's contents with text, only through a path that root alone controls (see
// resolve_hosts_target; a refusal says why). The new contents go to a fresh file beside the real one
// (a link standing in a root-only folder is followed and kept), which takes the old file's owner,
// mode, extended attributes and access lists and is then renamed over it, so a failure never leaves
// a half-written system file. A file that cannot be renamed over (a mount point, as in containers) or
// that has other names (hard links, which a rename would split) is rewritten in place: space is
// reserved first and the journal keeps the text until the file holds it. A missing file is created
// 0644, owned by root.
Status write_hosts_file(const std::string& hosts_path, std::string_view text, WriteJournal& journal);

// At start: finishes an in-place write that a killed helper left in the journal, and removes the
// temporary files a killed helper left beside the hosts file. Returns what it did, one line each.
std::vector<std::string> recover_hosts_file(const std::string& hosts_path, WriteJournal& journal);

}  // namespace corvane::writer
