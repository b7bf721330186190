// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/private_namespace.h"

namespace corvane::test {

std::string enter_private_namespace(char**, const char*, const std::string&)
{
    // Without a mount namespace of its own the real helper would write the machine's /etc/hosts.
    return "private mount namespaces exist only on Linux";
}

}  // namespace corvane::test
