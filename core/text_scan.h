#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Allocation-free building blocks of the text helpers, for the paths that walk whole hosts texts.
namespace corvane::text_scan {

// The white space characters below U+0080 (see is_white_space in text.h).
inline bool is_ascii_white_space(unsigned char c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
}

// Calls visit(line) for every line of text, split at line feeds as split_lines does.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit)
{
    std::size_t start = 0;
    while (true) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        if (found == nullptr) {
            visit(text.substr(start));
            return;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace corvane::text_scan
