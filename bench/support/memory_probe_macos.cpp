// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/support/memory_probe.h"

#include <mach/mach.h>

namespace corvane::bench {

namespace {

bool basic_info(mach_task_basic_info_data_t& info)
{
    mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
    return ::task_info(::mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info), &count) ==
           KERN_SUCCESS;
}

}  // namespace

bool reset_peak_rss()
{
    // The peak of a task cannot be reset on macOS.
    return false;
}

std::size_t current_rss_bytes()
{
    mach_task_basic_info_data_t info{};
    return basic_info(info) ? static_cast<std::size_t>(info.resident_size) : 0;
}

std::size_t peak_rss_bytes()
{
    mach_task_basic_info_data_t info{};
    return basic_info(info) ? static_cast<std::size_t>(info.resident_size_max) : 0;
}

}  // namespace corvane::bench
