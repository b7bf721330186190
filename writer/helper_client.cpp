/*
 * Carries texts to the helper over its local socket. Probing and sending each open a connection of
 * their own and ask the kernel which user is listening; a text goes out only after that uid
 * matches the trusted one. The stop request takes the same path as any other text. Clearing a
 * stale socket asks only whether something accepts a connection, not who.
 */
#include "helper_client.h"

#include "local_socket.h"
#include "protocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace corvane::writer {

namespace {

// A connection to the helper socket whose listener the kernel reports as trusted_uid.
Status connect_to_helper(const std::string& socket_path, uid_t trusted_uid, UniqueFd& connection)
{
    if (const int error = connect_stream_socket(socket_path, connection); error != 0)
        return Status::failure(errno_description(error));
    const std::optional<uid_t> listener = peer_uid(connection.get());
    if (!listener)
        return Status::failure("cannot tell who listens on the socket " + socket_path);
    if (*listener != trusted_uid) {
        // Dropped here so that the caller is not left holding a connection to another user's
        // process.
        connection.reset();
        return Status::failure("the socket " + socket_path + " belongs to a process of user " +
                               std::to_string(*listener) + ", not the helper");
    }
    return Status::success();
}

}  // namespace

HelperClient::HelperClient(std::string socket_path, uid_t trusted_uid)
    : socket_path_(std::move(socket_path)), trusted_uid_(trusted_uid)
{
}

void HelperClient::clear_stale_socket() const
{
    struct stat info {};
    if (::lstat(socket_path_.c_str(), &info) != 0)
        return;
    UniqueFd connection;
    // Something still listens, so the path stays in place.
    if (connect_stream_socket(socket_path_, connection) == 0)
        return;
    ::unlink(socket_path_.c_str());
}

Status HelperClient::probe() const
{
    UniqueFd connection;
    return connect_to_helper(socket_path_, trusted_uid_, connection);
}

Status HelperClient::send_text(std::string_view text) const
{
    UniqueFd connection;
    if (Status connected = connect_to_helper(socket_path_, trusted_uid_, connection); !connected)
        return connected;
    // Success means the bytes were handed over; no reply is read.
    if (const int error = send_all(connection.get(), text); error != 0)
        return Status::failure(errno_description(error));
    return Status::success();
}

// The result is dropped: a helper that is already gone is no error here.
void HelperClient::send_stop() const
{
    (void)send_text(STOP_WORD);
}

}  // namespace corvane::writer
