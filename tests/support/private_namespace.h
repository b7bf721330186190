// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace corvane::test {

// The file that is bind-mounted over /etc/hosts inside the namespace.
inline constexpr const char* HOSTS_UNDER_TEST = "/tmp/hosts-under-test";

// Makes this process safe to run the real helper in: as root, re-executes the program under
// `unshare -m --propagation private` (argv is passed on unchanged), then mounts a fresh tmpfs on /tmp
// and a throw-away file holding hosts_text over /etc/hosts, and a fresh tmpfs on /var/lib (where the
// helper keeps its journal), so neither the machine's /tmp, its hosts file nor its /var/lib can be touched. The folder
// holding this program (and the built executables beside it) stays reachable at its path even when it lies under /tmp.
// `mark` is the environment variable that tells the re-executed program it already runs in its own namespace. Returns
// why the test cannot run, or nothing when it can.
std::string enter_private_namespace(char** argv, const char* mark, const std::string& hosts_text);

}  // namespace corvane::test
