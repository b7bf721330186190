// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/text/huge_page_allocator.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace corvane {

// Open-addressing set of views. A slot packs a 32-bit fingerprint of the hash with the position of
// the name, so the table stays small (8 bytes a slot) and a probe rarely has to look at the name
// itself; with a 200,000-line block list this is what keeps the search from stalling on memory.
class NameSet final {
public:
    explicit NameSet(std::size_t expected_names)
    {
        std::size_t capacity = 64;
        while (capacity < expected_names * 2)
            capacity *= 2;
        slots_.assign(capacity, 0);
        names_.reserve(expected_names);
    }

    static std::size_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

    // Starts loading the slot where a probe for this hash begins; the table is far larger than the
    // caches, so probes issued one after another would each wait for memory.
    void prefetch(std::size_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

    void insert(std::string_view name, std::size_t hash)
    {
        if ((names_.size() + 1) * 2 > slots_.size())
            grow();
        std::size_t i = hash & (slots_.size() - 1);
        while (slots_[i] != 0) {
            if (fingerprint_of(slots_[i]) == fingerprint(hash) && names_[position_of(slots_[i])] == name)
                return;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = pack(hash, names_.size());
        names_.push_back(name);
    }

    bool contains(std::string_view name, std::size_t hash) const
    {
        std::size_t i = hash & (slots_.size() - 1);
        while (slots_[i] != 0) {
            if (fingerprint_of(slots_[i]) == fingerprint(hash) && names_[position_of(slots_[i])] == name)
                return true;
            i = (i + 1) & (slots_.size() - 1);
        }
        return false;
    }

    bool empty() const { return names_.empty(); }

private:
    static std::uint32_t fingerprint(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    static std::uint32_t fingerprint_of(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
    // Position + 1, so that 0 marks a free slot.
    static std::size_t position_of(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1; }
    static std::uint64_t pack(std::size_t hash, std::size_t position)
    {
        return (static_cast<std::uint64_t>(fingerprint(hash)) << 32) | static_cast<std::uint64_t>(position + 1);
    }

    void grow()
    {
        slots_.assign(slots_.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t position = 0; position < names_.size(); ++position) {
            const std::size_t hash = hash_of(names_[position]);
            std::size_t i = hash & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = pack(hash, position);
        }
    }

    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> slots_;
    std::vector<std::string_view, HugePageAllocator<std::string_view>> names_;
};

}  // namespace corvane
