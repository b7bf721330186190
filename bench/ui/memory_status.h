#pragma once

#include <cstddef>

namespace corvane::bench {

// This process's resident set now and at its peak (VmRSS and VmHWM of /proc/self/status).
std::size_t current_rss_bytes();
std::size_t peak_rss_bytes();

}  // namespace corvane::bench
