// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/protocol/protocol.h"
#include "writer/server/dns_flush.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::writer {

// Where a helper keeps the text of an in-place write until the hosts file holds it: a folder only
// root can change, created 0700 on first use.
#ifdef __APPLE__
inline constexpr std::string_view JOURNAL_DIR = "/var/db/corvane";
#else
inline constexpr std::string_view JOURNAL_DIR = "/var/lib/corvane";
#endif

struct ServerPaths {
    std::string socket_path;  // SOCKET_PATH in the shipped program
    std::string hosts_path;   // HOSTS_FILE in the shipped program
    std::string journal_dir;  // JOURNAL_DIR in the shipped program
};

// What the shipped helper uses; tests shrink the limits and swap the flush commands for probes.
struct ServerOptions {
    std::size_t max_message_bytes = MAX_MESSAGE_BYTES;
    int connection_deadline_ms = CONNECTION_DEADLINE_MS;
    int flush_command_deadline_ms = FLUSH_COMMAND_DEADLINE_MS;
    std::vector<CommandLine> flush_commands = default_flush_commands();
};

// The helper's whole life. args are the arguments after "--server" (the first is the window user's
// numeric id). Returns the process exit status.
int run_server(const std::vector<std::string>& args, const ServerPaths& paths, const ServerOptions& options);
int run_server(const std::vector<std::string>& args, const ServerPaths& paths);
int run_server(const std::vector<std::string>& args);  // with the shipped paths

}  // namespace corvane::writer
