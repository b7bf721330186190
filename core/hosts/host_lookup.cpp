// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/host_lookup.h"

#include "core/base/constants.h"
#include "core/hosts/conflicts.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"

#include <arpa/inet.h>

#include <optional>

namespace corvane {

namespace {

// Reads a hosts text once from top to bottom and sorts the lines that map one name by what becomes
// of them. Each line is tried as a block marker, then as a profile header, then as a switched-off
// line, and last as a plain entry; the first fit settles it. The helpers hand back views into the
// scanned text, and only reported lines are copied into owning strings. Block, profile and
// answered flags carry over between lines, so the result depends on file order.
constexpr std::string_view PROFILE_HEADER_PREFIX = "# [Profile: ";

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z by hand, so the locale plays no part and bytes outside ASCII must match
        // exactly.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool maps(std::string_view line, std::string_view hostname)
{
    for (std::string_view name : extract_hostnames(line)) {
        if (same_name(name, hostname))
            return true;
    }
    return false;
}

std::string_view first_field(std::string_view line)
{
    const std::string_view rest = trim(line);
    std::size_t end = 0;
    while (end < rest.size() && text_scan::white_space_length_at(rest, end) == 0)
        ++end;
    return rest.substr(0, end);
}

AddressFamily family_of(std::string_view address)
{
    // inet_pton needs a terminating null, which a view does not promise.
    const std::string text(address);
    unsigned char buffer[16];
    if (::inet_pton(AF_INET, text.c_str(), buffer) == 1)
        return AddressFamily::ipv4;
    if (::inet_pton(AF_INET6, text.c_str(), buffer) == 1)
        return AddressFamily::ipv6;
    return AddressFamily::none;
}

// The name and the switched-off line of a line that begins (after blanks) with a disable marker.
struct MarkedLine {
    std::string_view name;
    std::string_view line;
};

std::optional<MarkedLine> marked_line(std::string_view line)
{
    const std::string_view trimmed = trim(line);
    if (trimmed.substr(0, DISABLE_MARKER_PREFIX.size()) != DISABLE_MARKER_PREFIX)
        return std::nullopt;
    // `trimmed` points into `line`, so the pointer difference is the number of leading blanks:
    // with two of them, the name starts at 2 plus the prefix length.
    const std::size_t start = static_cast<std::size_t>(trimmed.data() - line.data()) + DISABLE_MARKER_PREFIX.size();
    const std::size_t close = line.find("] ", start);
    // An unclosed marker is left to count as an ordinary comment, which maps nothing.
    if (close == std::string_view::npos)
        return std::nullopt;
    return MarkedLine{line.substr(start, close - start), line.substr(close + 2)};
}

// The profile named by a managed block header "# [Profile: NAME]".
std::optional<std::string_view> header_profile(std::string_view line)
{
    if (line.substr(0, PROFILE_HEADER_PREFIX.size()) != PROFILE_HEADER_PREFIX || line.empty() || line.back() != ']')
        return std::nullopt;
    // The prefix ends in a blank, so the closing ']' lies beyond it and the length cannot wrap: "#
    // [Profile: Dev]" gives 16 - 12 - 1 = 3.
    return line.substr(PROFILE_HEADER_PREFIX.size(), line.size() - PROFILE_HEADER_PREFIX.size() - 1);
}

}  // namespace

std::vector<HostLine> lookup_host(std::string_view hosts_text, std::string_view hostname)
{
    std::vector<HostLine> found;
    bool answered_ipv4 = false;
    bool answered_ipv6 = false;
    bool in_block = false;
    std::optional<std::string_view> profile;
    std::size_t number = 0;

    text_scan::for_each_line(hosts_text, [&](std::string_view line) {
        // Counted before any return, so marker and header lines keep the numbering true to the
        // text.
        ++number;
        // Must precede the header test, which expects ']' as the very last byte.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view trimmed = trim(line);
        if (trimmed == BEGIN_MARKER || trimmed == END_MARKER) {
            in_block = trimmed == BEGIN_MARKER;
            // Lines between a block marker and the next header belong to no profile.
            profile.reset();
            return;
        }
        if (in_block) {
            if (std::optional<std::string_view> header = header_profile(line)) {
                profile = header;
                return;
            }
        }

        HostLine entry;
        // Tested first because a marked line, read whole, is a comment that names no host. This
        // branch leaves the answered flags alone, so a later line in force can still answer.
        if (std::optional<MarkedLine> marked = marked_line(line)) {
            if (!maps(marked->line, hostname))
                return;
            entry.role = HostLineRole::switched_off;
            entry.disabled_by = std::string(marked->name);
            entry.address = std::string(first_field(marked->line));
            entry.family = family_of(entry.address);
        } else {
            if (!maps(line, hostname))
                return;
            entry.address = std::string(first_field(line));
            entry.family = family_of(entry.address);
            bool* answered = entry.family == AddressFamily::ipv4   ? &answered_ipv4
                             : entry.family == AddressFamily::ipv6 ? &answered_ipv6
                                                                   : nullptr;
            if (answered == nullptr) {
                entry.role = HostLineRole::bad_address;
            } else {
                // Two IPv4 lines followed by one IPv6 line give answers, shadowed, answers.
                entry.role = *answered ? HostLineRole::shadowed : HostLineRole::answers;
                *answered = true;
            }
        }
        entry.line_number = number;
        entry.line = std::string(line);
        entry.in_profile = in_block && profile.has_value();
        if (entry.in_profile)
            entry.profile = std::string(*profile);
        found.push_back(std::move(entry));
    });
    return found;
}

}  // namespace corvane
