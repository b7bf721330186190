// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <iosfwd>
#include <string>

namespace corvane::cli {

// The bytes of FILE, or of standard input when source is "-", at most the store's cap. FILE must be a
// regular file: a FIFO or a device (/dev/zero) would never end or never start.
Status read_input(const std::string& source, std::istream& in, std::string& bytes);

// Lines of a profile's content: line feeds, plus one for a last line without its own.
std::size_t line_count(std::string_view content);

}  // namespace corvane::cli
