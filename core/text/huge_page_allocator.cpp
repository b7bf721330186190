// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/huge_page_allocator.h"

#include "core/platform/huge_page_advice.h"

#include <cstdint>
#include <sys/mman.h>

namespace corvane::huge_pages {

namespace {

std::size_t round_up(std::size_t bytes)
{
    return (bytes + BLOCK - 1) & ~(BLOCK - 1);
}

}  // namespace

void* allocate(std::size_t bytes)
{
    if (bytes < BLOCK)
        return ::operator new(bytes);
    const std::size_t size = round_up(bytes);
    if (size < bytes || size + BLOCK < size)
        throw std::bad_alloc();
    // One block more than needed, so that an aligned range of `size` bytes lies inside; the
    // kernel only backs whole aligned 2 MiB ranges with huge pages.
    const std::size_t mapped = size + BLOCK;
    void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + BLOCK - 1) & ~static_cast<std::uintptr_t>(BLOCK - 1);
    if (aligned > start)
        ::munmap(mapping, aligned - start);
    const std::size_t tail = start + mapped - (aligned + size);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    platform::advise_huge_pages(reinterpret_cast<void*>(aligned), size);
    return reinterpret_cast<void*>(aligned);
}

void deallocate(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes < BLOCK) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, round_up(bytes));
}

}  // namespace corvane::huge_pages
