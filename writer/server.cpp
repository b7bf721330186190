/*
 * Runs a loop that takes one text per connection from a local socket and puts it in the hosts
 * file. The window user's id is settled first, because both the listening socket and the check on
 * each peer depend on it. Connections are served one at a time: accept, check the peer's user,
 * read under a size and a time limit, close, then act on the text. A text that was written is
 * followed by the DNS flush commands; the stop word ends the loop and removes the socket file.
 */
#include "server.h"

#include "constants.h"
#include "hosts_file_writer.h"
#include "listening_socket.h"
#include "local_socket.h"
#include "message_reader.h"
#include "uid_argument.h"

#include <sys/socket.h>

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

// Returns 0 with the new descriptor owned by connection, or the errno value with connection left
// alone. A signal that interrupts the wait only restarts it.
int accept_connection(int listener_fd, UniqueFd& connection)
{
    for (;;) {
#ifdef SOCK_CLOEXEC
        const int fd = ::accept4(listener_fd, nullptr, nullptr, SOCK_CLOEXEC);
#else
        const int fd = ::accept(listener_fd, nullptr, nullptr);
#endif
        if (fd >= 0) {
            connection.reset(fd);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

// With window user 1000, peers 1000 and 0 pass and 1001 does not; a peer whose user cannot be read
// is refused too.
bool peer_allowed(int connection_fd, uid_t window_uid)
{
    const std::optional<uid_t> peer = peer_uid(connection_fd);
    return peer && (*peer == window_uid || *peer == 0);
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

    ListeningSocket listener;
    if (Status created = create_listening_socket(paths.socket_path, *window_uid.uid, listener); !created) {
        report(created.error());
        return 1;
    }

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
        // Closed before the text is acted on, so the sender does not wait for the disk or the
        // flush commands.
        connection.reset();
        // Inside the switch, break only goes on to the message below, while continue moves to the
        // next connection.
        switch (result.outcome) {
        case ReadOutcome::complete:
            break;
        case ReadOutcome::too_large:
            std::string().swap(message);  // an attempt at the limit must not keep its memory
            report("dropped a message larger than " + std::to_string(options.max_message_bytes) + " bytes");
            continue;
        case ReadOutcome::timed_out:
            report("dropped a connection that did not end within " +
                   std::to_string(options.connection_deadline_ms) + " ms");
            continue;
        case ReadOutcome::failed:
            report("cannot read a connection: " + errno_description(result.error));
            return 1;
        }

        if (message == STOP_WORD)
            break;
        // Written out, an empty text would leave an empty hosts file.
        if (message.empty())
            continue;
        if (Status written = write_hosts_file(paths.hosts_path, message); !written) {
            report("cannot write the hosts file: " + written.error());
            continue;
        }
        // Reached only after a successful write: a failed one gives the caches nothing new to pick
        // up.
        run_flush_commands(options.flush_commands);
    }

    remove_socket_file(paths.socket_path, listener);
    return 0;
}

int run_server(const std::vector<std::string>& args, const ServerPaths& paths)
{
    return run_server(args, paths, ServerOptions{});
}

int run_server(const std::vector<std::string>& args)
{
    return run_server(args, ServerPaths{std::string(SOCKET_PATH), std::string(HOSTS_FILE)});
}

}  // namespace corvane::writer
