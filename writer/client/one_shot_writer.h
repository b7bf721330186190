// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/client/helper_client.h"
#include "writer/client/helper_launcher.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::writer {

// Writes a hosts text through the helper's one-shot mode: runs `<executable_path> --write-hosts`
// directly (no shell, no search, the given environment and nothing inherited), sends it the framed
// text on a pipe and waits, at most deadline, for its answer line. For a caller that is root already:
// the system file is then written by the helper's own small process, never in the caller's. The
// executable must be one only root can change (installed_helper_path); a text larger than
// MAX_MESSAGE_BYTES is refused before anything starts. When no answer comes, the failure says how the
// helper ended and the last thing it said. The caller ignores SIGPIPE (corvanectl does): a helper that
// refuses a text before reading all of it closes the pipe.
SendResult write_through_helper(const std::string& executable_path, std::string_view text,
                                std::chrono::milliseconds deadline,
                                const std::vector<std::string>& environment = ElevatedLauncher::helper_environment());

}  // namespace corvane::writer
