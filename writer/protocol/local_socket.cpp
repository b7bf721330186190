// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/protocol/local_socket.h"

#include "writer/protocol/socket_platform.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace corvane::writer {

namespace {

// False means the path is empty or leaves no room in sun_path for a closing zero byte; the memset
// has already supplied that byte for paths that fit.
bool fill_address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

int open_stream_socket(UniqueFd& socket_fd)
{
    // open_local_socket returns -1 with errno set, so errno is read before any other call can
    // change it.
    socket_fd.reset(open_local_socket());
    if (!socket_fd.valid())
        return errno;
    return 0;
}

// The path is checked before a socket is opened, so ENAMETOOLONG leaves socket_fd as it was. A
// failed connect closes the new socket.
int connect_stream_socket(const std::string& path, UniqueFd& socket_fd)
{
    sockaddr_un address{};
    if (!fill_address(path, address))
        return ENAMETOOLONG;
    if (const int error = open_stream_socket(socket_fd); error != 0)
        return error;
    while (::connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            socket_fd.reset();
            return error;
        }
    }
    return 0;
}

// On return the socket is open for 0 and EINPROGRESS; other connect errors close it. EAGAIN
// therefore calls for a fresh attempt, not for waiting on this descriptor.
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
        const int error = errno == EWOULDBLOCK ? EAGAIN : errno;
        if (error != EINPROGRESS)
            socket_fd.reset();
        return error;
    }
    return 0;
}

// The address is not cleared first: a socket file already at the path makes bind fail with
// EADDRINUSE.
int bind_stream_socket(int socket_fd, const std::string& path)
{
    sockaddr_un address{};
    if (!fill_address(path, address))
        return ENAMETOOLONG;
    if (::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    return 0;
}

// An error can come after part of the bytes has gone out, and the count sent is not reported, so a
// caller cannot resume from the middle.
int send_all(int socket_fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket_fd, bytes.data(), bytes.size(), NO_SIGPIPE_SEND_FLAGS);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return 0;
}

}  // namespace corvane::writer
