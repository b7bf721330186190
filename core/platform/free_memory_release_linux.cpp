// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/free_memory_release.h"

#include <malloc.h>

namespace corvane::platform {

void release_free_memory()
{
    // glibc keeps freed chunks below its dynamic mmap threshold in the heap; trimming also returns
    // free pages in the middle of the heap, not only at its top.
    ::malloc_trim(0);
}

void return_large_blocks_at_once()
{
    // A fixed threshold also stops glibc from raising it each time such a block is freed, which
    // is what would send the next long text into the heap.
    constexpr int LARGE_BLOCK_BYTES = 256 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
}

}  // namespace corvane::platform
