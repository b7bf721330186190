// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/dns_flush.h"

namespace corvane::writer {

std::vector<CommandLine> default_flush_commands()
{
    return {{"resolvectl", "flush-caches"}, {"nscd", "-i", "hosts"}};
}

}  // namespace corvane::writer
