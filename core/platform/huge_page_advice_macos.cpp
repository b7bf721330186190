// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/huge_page_advice.h"

namespace corvane::platform {

void advise_huge_pages(void*, std::size_t)
{
    // The macOS kernel takes no huge-page advice for a mapping that already exists (superpages can
    // only be asked for when memory is allocated, and only on Intel), so the range stays as it is.
}

}  // namespace corvane::platform
