/*
 * Wraps Unix-domain stream sockets in calls that report 0 or an errno value instead of leaving the
 * caller to read errno. Both connect functions check the path first, then open a close-on-exec
 * socket and hand it over through the UniqueFd. send_all relies on the SIGPIPE setting made at
 * opening on systems without a per-call flag, so its sockets should come from open_stream_socket
 * there. peer_uid asks the kernel, not the peer, who is at the other end.
 */
#include "local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace corvane::writer {

namespace {

bool fill_address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The length must stay below the size of sun_path so that one zero byte from the memset ends
    // the string. An empty path is turned down too, and callers report both as ENAMETOOLONG.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

int open_stream_socket(UniqueFd& socket_fd)
{
#ifdef SOCK_CLOEXEC
    socket_fd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_fd.valid())
        return errno;
#else
    socket_fd.reset(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (!socket_fd.valid())
        return errno;
    ::fcntl(socket_fd.get(), F_SETFD, FD_CLOEXEC);
#endif
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(socket_fd.get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return 0;
}

int connect_stream_socket(const std::string& path, UniqueFd& socket_fd)
{
    sockaddr_un address{};
    if (!fill_address(path, address))
        return ENAMETOOLONG;
    if (const int error = open_stream_socket(socket_fd); error != 0)
        return error;
    while (::connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR) {
            // Kept aside because closing the socket may change errno.
            const int error = errno;
            socket_fd.reset();
            return error;
        }
    }
    return 0;
}

// Unlike the blocking form, this can return an error and still leave the socket open: with
// EINPROGRESS the attempt goes on, and the caller has to wait on that descriptor.
int connect_stream_socket_nonblocking(const std::string& path, UniqueFd& socket_fd)
{
    sockaddr_un address{};
    if (!fill_address(path, address))
        return ENAMETOOLONG;
    if (const int error = open_stream_socket(socket_fd); error != 0)
        return error;
    ::fcntl(socket_fd.get(), F_SETFL, ::fcntl(socket_fd.get(), F_GETFL) | O_NONBLOCK);
    while (::connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        // Folds the two names for "would block" into EAGAIN, so callers test one value. The socket
        // is closed in this case, and a retry starts with a new one.
        const int error = errno == EWOULDBLOCK ? EAGAIN : errno;
        if (error != EINPROGRESS)
            socket_fd.reset();
        return error;
    }
    return 0;
}

int bind_stream_socket(int socket_fd, const std::string& path)
{
    sockaddr_un address{};
    if (!fill_address(path, address))
        return ENAMETOOLONG;
    if (::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    return 0;
}

std::optional<uid_t> peer_uid(int socket_fd)
{
#if defined(SO_PEERCRED)
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A length other than the full structure means the uid cannot be relied on, so no identity is
    // returned.
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(socket_fd, &uid, &gid) != 0)
        return std::nullopt;
    return uid;
#endif
}

int send_all(int socket_fd, std::string_view bytes)
{
#ifdef MSG_NOSIGNAL
    constexpr int flags = MSG_NOSIGNAL;
#else
    constexpr int flags = 0;  // SO_NOSIGPIPE was set when the socket was opened
#endif
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket_fd, bytes.data(), bytes.size(), flags);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Drops only what the kernel took: if 4096 of 10000 bytes went out, the next round offers
        // 5904.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return 0;
}

}  // namespace corvane::writer
