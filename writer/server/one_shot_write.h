// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/server/server.h"

#include <string>
#include <vector>

namespace corvane::writer {

// `corvane --write-hosts`: the helper for one text, so that root's command line never writes the
// system file in its own process (which maps far more than the helper). The text arrives framed on
// input_fd, as on the socket, so a sender killed midway leaves a cut frame that is refused rather than
// written; it is written as the server writes a text it receives (the journal of an interrupted write
// finished first, then the target checks, the journal, the DNS flush), and the one answer line goes to
// answer_fd. Returns the exit status: 0 written, 1 not written, 2 for arguments (there are none).
int run_one_shot_write(const std::vector<std::string>& args, int input_fd, int answer_fd, const ServerPaths& paths,
                       const ServerOptions& options);
int run_one_shot_write(const std::vector<std::string>& args);  // standard input and output, the shipped paths

}  // namespace corvane::writer
