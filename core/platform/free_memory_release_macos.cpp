// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/free_memory_release.h"

namespace corvane::platform {

void release_free_memory()
{
    // The system allocator returns large freed blocks to the kernel on its own.
}

void return_large_blocks_at_once()
{
    // Large blocks get their own mappings there already.
}

}  // namespace corvane::platform
