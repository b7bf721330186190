// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace corvane {

namespace huge_pages {

// Blocks of at least this size get a mapping of their own.
inline constexpr std::size_t BLOCK = std::size_t(2) << 20;

void* allocate(std::size_t bytes);
void deallocate(void* block, std::size_t bytes) noexcept;

}  // namespace huge_pages

// For the arrays of a search over a whole block list. Filling a fresh 8 MB array takes two thousand
// page faults at 4 KiB each, and on a virtual machine they cost more than the search itself; large
// blocks are therefore mapped apart, aligned, and offered to the kernel for huge pages. The kernel
// may decline (huge pages switched off), and then the block simply behaves like any other.
template <typename T>
// Not final: containers derive from their allocator to take no room for it.
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    // Implicit, as containers convert between allocators of different element types.
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept  // NOLINT(google-explicit-constructor)
    {}

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(huge_pages::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { huge_pages::deallocate(block, count * sizeof(T)); }

    friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

}  // namespace corvane
