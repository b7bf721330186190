// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/cli/disk_layout.h"

#include "tests/support/private_namespace.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace corvane::bench {

namespace {

bool write_text(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

}  // namespace

bool DiskLayout::mount_bind(const std::string& from, const std::string& onto)
{
    if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        problem_ = "cannot mount " + from + " over " + onto + ": " + std::strerror(errno);
        return false;
    }
    ++mounts_;
    return true;
}

DiskLayout::DiskLayout(Hosts kind, const std::string& hosts_text)
{
    // /var/tmp is on the disk and, unlike /tmp, not covered by the namespace's tmpfs.
    std::string folder = "/var/tmp/corvane-disk-bench-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        problem_ = "cannot create " + folder + ": " + std::strerror(errno);
        return;
    }
    root_ = folder;
    ::chmod(root_.c_str(), 0755);  // the writer checks that the chain up to /etc/hosts is root's alone
    std::error_code error;
    std::filesystem::create_directories(root_ + "/var-lib", error);
    std::filesystem::create_directories(scratch(), error);
    // A copy of the machine's /etc keeps the loader's cache, users and name service for the programs.
    const std::string copy = "cp -a /etc " + root_ + "/etc";
    if (error || std::system(copy.c_str()) != 0) {
        problem_ = "cannot copy /etc to " + root_;
        return;
    }
    ::umask(022);
    if (!write_text(root_ + "/etc/hosts", hosts_text) || !write_text(root_ + "/hosts-mounted", hosts_text)) {
        problem_ = "cannot write the hosts files under " + root_;
        return;
    }
    ::chmod((root_ + "/etc/hosts").c_str(), 0644);
    ::chmod((root_ + "/hosts-mounted").c_str(), 0644);
    // What the namespace mounted over /etc/hosts would still count as a mount point under the new /etc.
    hosts_unmounted_ = ::umount2("/etc/hosts", MNT_DETACH) == 0;
    if (!mount_bind(root_ + "/etc", "/etc") || !mount_bind(root_ + "/var-lib", "/var/lib"))
        return;
    if (kind == Hosts::mount_point) {
        if (!mount_bind(root_ + "/hosts-mounted", "/etc/hosts"))
            return;
        hosts_mounted_ = true;
    }
    ::sync();
}

DiskLayout::~DiskLayout()
{
    if (hosts_mounted_ && ::umount2("/etc/hosts", MNT_DETACH) == 0)
        --mounts_;
    if (mounts_ == 2 && ::umount2("/var/lib", MNT_DETACH) == 0)
        --mounts_;
    if (mounts_ == 1 && ::umount2("/etc", MNT_DETACH) == 0)
        --mounts_;
    if (hosts_unmounted_ && mounts_ == 0)
        ::mount(test::HOSTS_UNDER_TEST, "/etc/hosts", nullptr, MS_BIND, nullptr);
    if (!root_.empty() && mounts_ == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

}  // namespace corvane::bench
