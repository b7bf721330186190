// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

namespace corvane::platform {

// Asks the kernel to back this mapped, 2 MiB-aligned range with huge pages. Only a hint: where the
// system declines or has no such advice, the range stays ordinary memory.
void advise_huge_pages(void* start, std::size_t size);

}  // namespace corvane::platform
