// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/support/memory_probe.h"

#include <fstream>
#include <string>

namespace corvane::bench {

namespace {

// The colon keeps a longer field name from matching; stoull skips the padding and stops at the
// unit, so "VmRSS: 2048 kB" gives 2097152.
std::size_t status_field_bytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;  // reported in kB
    }
    // Also reached when the file cannot be opened.
    return 0;
}

}  // namespace

bool reset_peak_rss()
{
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    // Forces the buffered write out now, so that the stream state returned below reflects a
    // refusal by the kernel.
    clear_refs.flush();
    return static_cast<bool>(clear_refs);
}

std::size_t current_rss_bytes()
{
    return status_field_bytes("VmRSS");
}

std::size_t peak_rss_bytes()
{
    return status_field_bytes("VmHWM");
}

}  // namespace corvane::bench
