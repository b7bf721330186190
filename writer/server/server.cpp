// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/server.h"

#include "core/base/constants.h"
#include "writer/protocol/local_socket.h"
#include "writer/protocol/socket_platform.h"
#include "writer/server/hosts_file_writer.h"
#include "writer/server/listening_socket.h"
#include "writer/server/message_answer.h"
#include "writer/server/message_reader.h"
#include "writer/server/uid_argument.h"

#include <sys/socket.h>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace corvane::writer {

namespace {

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
void send_answer(int connection_fd, const Answer& reply)
{
    const std::string line = format_answer(reply);
    (void)::send(connection_fd, line.data(), line.size(), NO_SIGPIPE_SEND_FLAGS | MSG_DONTWAIT);
}

bool is_stop_word(const ReadResult& read, const std::string& message)
{
    return !read && read.error().outcome == ReadOutcome::closed && message == STOP_WORD;
}

// Before the socket exists: a window's first successful probe then finds the hosts file whole, never
// torn by a helper that was killed in the middle of a write.
void finish_interrupted_write(const std::string& hosts_path, WriteJournal& journal)
{
    for (const std::string& note : recover_hosts_file(hosts_path, journal))
        report(note);
}

Status open_listener(const std::string& socket_path, uid_t window_uid, ListeningSocket& listener)
{
    if (Status created = create_listening_socket(socket_path, window_uid, listener); !created)
        return created;
    for (const std::string& note : listener.notes)
        report(note);
    return Status{};
}

// Answers connections one at a time until the stop word (0) or until accepting fails (1).
int serve(ListeningSocket& listener, uid_t window_uid, const ServerPaths& paths, WriteJournal& journal,
          const ServerOptions& options)
{
    // One buffer for every message: after the first large text, later ones arrive without new memory.
    std::string message;
    for (;;) {
        UniqueFd connection;
        if (const int error = accept_connection(listener.fd.get(), connection); error != 0) {
            report("cannot accept a connection: " + errno_description(error));
            return 1;
        }
        if (!peer_allowed(connection.get(), window_uid))
            continue;
        const ReadResult read =
            read_message(connection.get(), options.max_message_bytes, options.connection_deadline_ms, message);
        if (is_stop_word(read, message)) {
            remove_socket_file(paths.socket_path, listener);
            return 0;
        }
        if (const std::optional<Answer> reply = answer_message(read, message, paths.hosts_path, journal, options))
            send_answer(connection.get(), *reply);
    }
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
    WriteJournal journal(paths.journal_dir);
    finish_interrupted_write(paths.hosts_path, journal);
    ListeningSocket listener;
    if (Status opened = open_listener(paths.socket_path, *window_uid.uid, listener); !opened) {
        report(opened.error());
        return 1;
    }
    return serve(listener, *window_uid.uid, paths, journal, options);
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
