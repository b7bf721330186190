// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/private_namespace.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace corvane::test {

namespace {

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

std::string failure(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// A fresh tmpfs on /tmp. A build tree under /tmp (a clone checked out there) would vanish behind it,
// so the folder holding the test and the built programs is carried over to the same path.
std::string mount_fresh_tmp(const std::string& keep)
{
    const bool under_tmp = keep.rfind("/tmp/", 0) == 0;
    std::string staging = "/var/tmp/corvane-test-XXXXXX";
    if (under_tmp) {
        if (::mkdtemp(staging.data()) == nullptr)
            return failure("cannot create " + staging);
        if (::mount(keep.c_str(), staging.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return failure("cannot bind " + keep);
    }
    if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
        return failure("cannot mount a tmpfs on /tmp");
    if (under_tmp) {
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        if (error)
            return "cannot create " + keep + ": " + error.message();
        if (::mount(staging.c_str(), keep.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return failure("cannot carry " + keep + " over to the new /tmp");
        ::umount2(staging.c_str(), MNT_DETACH);
        ::rmdir(staging.c_str());
    }
    return {};
}

}  // namespace

std::string enter_private_namespace(char** argv, const char* mark, const std::string& hosts_text)
{
    if (::geteuid() != 0)
        return "needs root to run the real helper in a private mount namespace";
    if (std::getenv(mark) == nullptr) {
        ::setenv(mark, "1", 1);
        std::string self = own_path();
        std::vector<char*> command = {const_cast<char*>("unshare"), const_cast<char*>("-m"),
                                      const_cast<char*>("--propagation"), const_cast<char*>("private"), self.data()};
        for (char** arg = argv + 1; *arg != nullptr; ++arg)
            command.push_back(*arg);
        command.push_back(nullptr);
        ::execvp("unshare", command.data());
        std::perror("unshare");
        std::exit(1);
    }
    // Never mount over the machine's own /tmp and /etc/hosts.
    if (link_target("/proc/self/ns/mnt") == link_target("/proc/1/ns/mnt"))
        return "unshare did not give this program its own mount namespace";
    if (std::string problem = mount_fresh_tmp(std::filesystem::path(own_path()).parent_path()); !problem.empty())
        return problem;
    {
        std::ofstream file(HOSTS_UNDER_TEST, std::ios::binary | std::ios::trunc);
        file << hosts_text;
        if (!file.flush())
            return std::string("cannot write ") + HOSTS_UNDER_TEST;
    }
    if (::mount(HOSTS_UNDER_TEST, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        return std::string("cannot mount over /etc/hosts: ") + std::strerror(errno);
    // The helper keeps the journal of an in-place write under /var/lib; it must not reach the machine's.
    if (::mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755") != 0)
        return std::string("cannot mount a tmpfs on /var/lib: ") + std::strerror(errno);
    return {};
}

}  // namespace corvane::test
