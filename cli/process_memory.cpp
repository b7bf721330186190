// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/process_memory.h"

#include <cstdint>
#include <cstdlib>  // also what defines __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace corvane::cli {

void prepare_heap_for_large_texts()
{
#if defined(__GLIBC__)
    // The largest threshold glibc accepts on 64-bit systems; larger blocks are still mapped alone.
    constexpr int MMAP_THRESHOLD = 32 * 1024 * 1024;
    // Address space only: pages are committed when first touched.
    constexpr int HEAP_RESERVE = 256 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
    ::mallopt(M_TRIM_THRESHOLD, 4 * HEAP_RESERVE);
    ::mallopt(M_TOP_PAD, HEAP_RESERVE);
#if defined(MADV_HUGEPAGE)
    auto* const before = static_cast<char*>(::sbrk(0));
    // A block larger than what is left of the heap makes it grow, by the block and the reserve.
    // volatile: the compiler must not drop the pair of calls as having no effect.
    void* volatile first = std::malloc(MMAP_THRESHOLD / 2);
    auto* const after = static_cast<char*>(::sbrk(0));
    std::free(first);
    constexpr std::uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(after);
    if (before != reinterpret_cast<char*>(-1) && end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a refusal costs only speed
#endif
#endif
}

}  // namespace corvane::cli
