// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::platform {

// Asks the kernel to back this mapped, 2 MiB-aligned range with huge pages. Only a hint: where the
// system declines or has no such advice, the range stays ordinary memory.
void advise_huge_pages(void* start, std::size_t size);

// Offers the whole 2 MiB blocks inside a string's reserved room, before it is written, for huge
// pages. Filling a fresh 8 MB text takes two thousand page faults at 4 KiB each, and on a virtual
// machine they can cost more than the work on the text; at 2 MiB it takes four.
inline void offer_huge_pages(std::string& room)
{
    constexpr std::uintptr_t BLOCK = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(room.data());
    const std::uintptr_t first = (start + BLOCK - 1) & ~(BLOCK - 1);
    const std::uintptr_t end = (start + room.capacity()) & ~(BLOCK - 1);
    if (end > first)
        advise_huge_pages(reinterpret_cast<void*>(first), end - first);
}

}  // namespace corvane::platform
