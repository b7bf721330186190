// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/server.h"

#include "core/base/constants.h"
#include "writer/server/hosts_file_writer.h"
#include "writer/server/listening_socket.h"
#include "writer/protocol/local_socket.h"
#include "writer/server/message_reader.h"
#include "writer/protocol/socket_platform.h"
#include "writer/server/uid_argument.h"

#include <sys/socket.h>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace corvane::writer {

namespace {

void report(const std::string& line)
{
    std::fprintf(stderr, "Corvane helper: %s\n", line.c_str());
}

int accept_connection(int listener_fd, UniqueFd& connection)
{
    for (;;) {
        const int fd = accept_local_connection(listener_fd);
        if (fd >= 0) {
            connection.reset(fd);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

bool peer_allowed(int connection_fd, uid_t window_uid)
{
    const std::optional<uid_t> peer = peer_uid(connection_fd);
    return peer && (*peer == window_uid || *peer == 0);
}

// Best effort: a sender that has gone cannot be told, and must not hold up the helper.
void answer(int connection_fd, const Answer& reply)
{
    const std::string line = format_answer(reply);
    (void)::send(connection_fd, line.data(), line.size(), NO_SIGPIPE_SEND_FLAGS | MSG_DONTWAIT);
}

void refuse(int connection_fd, const std::string& reason)
{
    report("refused a text: " + reason);
    answer(connection_fd, {Answer::Kind::refused, reason});
}

}  // namespace

int run_server(const std::vector<std::string>& args, const ServerPaths& paths, const ServerOptions& options)
{
    // The launcher's output pipes may lose their reader when the window goes; the helper outlives it.
    std::signal(SIGPIPE, SIG_IGN);

    const WindowUid window_uid = parse_window_uid(args, std::getenv("PKEXEC_UID"));
    if (!window_uid.uid) {
        report(window_uid.error);
        return 2;
    }

    // Before the socket exists: a window's first successful probe then finds the hosts file whole,
    // never torn by a helper that was killed in the middle of a write.
    WriteJournal journal(paths.journal_dir);
    for (const std::string& note : recover_hosts_file(paths.hosts_path, journal))
        report(note);

    ListeningSocket listener;
    if (Status created = create_listening_socket(paths.socket_path, *window_uid.uid, listener); !created) {
        report(created.error());
        return 1;
    }
    for (const std::string& note : listener.notes)
        report(note);

    // One buffer for every message: after the first large text, later ones arrive without new memory.
    std::string message;
    for (;;) {
        UniqueFd connection;
        if (const int error = accept_connection(listener.fd.get(), connection); error != 0) {
            report("cannot accept a connection: " + errno_description(error));
            return 1;
        }
        if (!peer_allowed(connection.get(), *window_uid.uid))
            continue;

        const ReadResult result =
            read_message(connection.get(), options.max_message_bytes, options.connection_deadline_ms, message);
        switch (result.outcome) {
        case ReadOutcome::closed:
            if (message == STOP_WORD) {
                remove_socket_file(paths.socket_path, listener);
                return 0;
            }
            if (!message.empty())
                refuse(connection.get(), "the text came without its frame; nothing was written");
            continue;
        case ReadOutcome::not_a_frame:
            refuse(connection.get(), "the text came without its frame; nothing was written");
            continue;
        case ReadOutcome::truncated:
            refuse(connection.get(), "the text arrived incomplete (" + std::to_string(message.size()) + " of " +
                                         std::to_string(result.header.frame_bytes()) +
                                         " bytes); nothing was written");
            continue;
        case ReadOutcome::too_large:
            std::string().swap(message);  // an attempt at the limit must not keep its memory
            report("refused a text of " + std::to_string(result.header.text_bytes) + " bytes, more than " +
                   std::to_string(options.max_message_bytes));
            answer(connection.get(), {Answer::Kind::too_large, std::to_string(options.max_message_bytes)});
            continue;
        case ReadOutcome::timed_out:
            refuse(connection.get(), "the text did not arrive within " +
                                         std::to_string(options.connection_deadline_ms) +
                                         " ms; nothing was written");
            continue;
        case ReadOutcome::failed:
            // One broken connection (a sender killed mid-send) must not stop the helper for everyone.
            report("cannot read a connection: " + errno_description(result.error));
            continue;
        case ReadOutcome::frame:
            break;
        }

        std::string_view text;
        std::string why;
        if (!open_frame(message, result.header, text, why)) {
            refuse(connection.get(), why + "; nothing was written");
            continue;
        }
        if (Status written = write_hosts_file(paths.hosts_path, text, journal); !written) {
            refuse(connection.get(), written.error());
            continue;
        }
        run_flush_commands(options.flush_commands, std::chrono::milliseconds(options.flush_command_deadline_ms));
        answer(connection.get(), {Answer::Kind::written, {}});
    }
}

int run_server(const std::vector<std::string>& args, const ServerPaths& paths)
{
    return run_server(args, paths, ServerOptions{});
}

int run_server(const std::vector<std::string>& args)
{
    return run_server(args, ServerPaths{std::string(SOCKET_PATH), std::string(HOSTS_FILE), std::string(JOURNAL_DIR)});
}

}  // namespace corvane::writer
