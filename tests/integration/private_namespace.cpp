/*
 * Restarts the test program through unshare in its own mount namespace, then covers /tmp with an
 * empty tmpfs and /etc/hosts with a file holding the given text. The environment variable named by
 * mark tells the second run from the first. An empty result means the mounts are in place;
 * otherwise it is the reason they are not.
 */
#include "private_namespace.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace corvane::test {

namespace {

// readlink adds no terminator, so the length it returns bounds the string; a failure gives "".
std::string link_target(const char* path)
{
    char buffer[256] = {};
    const ssize_t length = ::readlink(path, buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string own_path()
{
    char buffer[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::string enter_private_namespace(char** argv, const char* mark, const std::string& hosts_text)
{
    if (::geteuid() != 0)
        return "needs root to run the real helper in a private mount namespace";
    // The variable survives the exec, so the restarted program skips this block instead of
    // restarting forever.
    if (std::getenv(mark) == nullptr) {
        ::setenv(mark, "1", 1);
        // The argument list points into this string, so it must live until the exec.
        std::string self = own_path();
        std::vector<char*> command = {const_cast<char*>("unshare"), const_cast<char*>("-m"),
                                      const_cast<char*>("--propagation"), const_cast<char*>("private"),
                                      self.data()};
        for (char** arg = argv + 1; *arg != nullptr; ++arg)
            command.push_back(*arg);
        command.push_back(nullptr);
        ::execvp("unshare", command.data());
        // Reached only when the exec failed.
        std::perror("unshare");
        std::exit(1);
    }
    // Never mount over the machine's own /tmp and /etc/hosts.
    if (link_target("/proc/self/ns/mnt") == link_target("/proc/1/ns/mnt"))
        return "unshare did not give this program its own mount namespace";
    if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
        return std::string("cannot mount a tmpfs on /tmp: ") + std::strerror(errno);
    {
        std::ofstream file(HOSTS_UNDER_TEST, std::ios::binary | std::ios::trunc);
        file << hosts_text;
        if (!file.flush())
            return std::string("cannot write ") + HOSTS_UNDER_TEST;
    }
    // A bind mount needs an existing source, hence the file is written and flushed first.
    if (::mount(HOSTS_UNDER_TEST, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        return std::string("cannot mount over /etc/hosts: ") + std::strerror(errno);
    return {};
}

}  // namespace corvane::test
