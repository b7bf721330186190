// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/listening_socket.h"

#include "writer/protocol/local_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace corvane::writer {

namespace {

// Restores the umask when the socket is in place.
class ScopedUmask final {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

Status step_failure(const char* step, const std::string& path, int error)
{
    return failure(std::string("cannot ") + step + " " + path + ": " + errno_description(error));
}

}  // namespace

Status create_listening_socket(const std::string& socket_path, uid_t owner, ListeningSocket& listener)
{
    const ScopedUmask umask_guard(077);
    std::string parent = std::filesystem::path(socket_path).parent_path().string();
    if (parent.empty())
        parent = ".";
    std::string private_dir = parent + "/corvane.XXXXXX";
    if (::mkdtemp(private_dir.data()) == nullptr)
        return step_failure("create a private directory beside", socket_path, errno);
    const std::string private_path = private_dir + "/socket";

    auto fail = [&](const char* step, int error) {
        listener.fd.reset();
        ::unlink(private_path.c_str());
        ::rmdir(private_dir.c_str());
        return step_failure(step, socket_path, error);
    };

    if (const int error = open_stream_socket(listener.fd); error != 0)
        return fail("create a socket for", error);
    if (const int error = bind_stream_socket(listener.fd.get(), private_path); error != 0)
        return fail("bind", error);
    if (::chown(private_path.c_str(), owner, static_cast<gid_t>(-1)) != 0)
        return fail("set the owner of", errno);
    if (::chmod(private_path.c_str(), 0600) != 0)
        return fail("set the permissions of", errno);
    if (::listen(listener.fd.get(), 1) != 0)
        return fail("listen on", errno);
    struct stat info {};
    if (::lstat(private_path.c_str(), &info) != 0)
        return fail("bind", errno);
    // rename replaces a file or a link standing at the path itself and never follows it.
    bool moved_aside = false;
    while (::rename(private_path.c_str(), socket_path.c_str()) != 0) {
        const int error = errno;
        if (moved_aside || (error != EISDIR && error != ENOTEMPTY && error != EEXIST))
            return fail("bind", error);
        // Someone made a folder at the path. Renaming it into our own folder takes it out of the way
        // without looking inside; it stays there for its owner or the administrator.
        const std::string aside = private_dir + "/moved-aside";
        if (::rename(socket_path.c_str(), aside.c_str()) != 0)
            return fail("bind", error);
        listener.notes.push_back("moved the folder standing at " + socket_path + " aside to " + aside);
        moved_aside = true;
    }
    if (!moved_aside)
        ::rmdir(private_dir.c_str());
    listener.device = info.st_dev;
    listener.inode = info.st_ino;
    return Status{};
}

void remove_socket_file(const std::string& socket_path, const ListeningSocket& listener)
{
    struct stat info {};
    if (::lstat(socket_path.c_str(), &info) == 0 && info.st_dev == listener.device && info.st_ino == listener.inode)
        ::unlink(socket_path.c_str());
}

}  // namespace corvane::writer
