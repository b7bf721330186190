// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

namespace corvane::platform {

// Fills the buffer from the operating system's random generator. Returns false when the system could
// not deliver (the buffer may then hold anything), so that a caller can choose its own fallback.
bool fill_random_bytes(void* buffer, std::size_t size);

}  // namespace corvane::platform
