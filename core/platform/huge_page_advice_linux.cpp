// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/huge_page_advice.h"

#include <sys/mman.h>

namespace corvane::platform {

void advise_huge_pages(void* start, std::size_t size)
{
    // A refusal (transparent huge pages switched off) only costs speed.
    ::madvise(start, size, MADV_HUGEPAGE);
}

}  // namespace corvane::platform
