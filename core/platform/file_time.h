// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace corvane::platform {

// The modification time of a stat result in nanoseconds since the epoch; each system names the field
// differently.
std::int64_t modified_ns(const struct stat& info);

}  // namespace corvane::platform
