// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/random_bytes.h"

#include <sys/random.h>

#include <algorithm>

namespace corvane::platform {

bool fill_random_bytes(void* buffer, std::size_t size)
{
    // getentropy refuses requests of more than 256 bytes.
    constexpr std::size_t MOST_PER_CALL = 256;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t chunk = std::min(size - filled, MOST_PER_CALL);
        if (::getentropy(bytes + filled, chunk) != 0)
            return false;
        filled += chunk;
    }
    return true;
}

}  // namespace corvane::platform
