// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/host_lookup.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// What can be wrong with one line of a hosts text. The resolver skips a line whose address it cannot
// read and a name it cannot use, so these are errors; the warnings mark lines that work but may not
// do what was meant.
enum class LineProblem : std::uint8_t {
    bad_address,         // the first field is no IPv4 or IPv6 address
    no_host_name,        // an address without any name after it
    bad_host_name,       // not a host name (RFC 1123 labels, length limits, ASCII only)
    unusual_host_name,   // warning: an underscore, which resolvers accept but RFC 1123 does not allow
    repeated_host_name,  // warning: named again in the same profile for the same address family
};

bool is_warning(LineProblem problem);

enum class HostNameVerdict : std::uint8_t {
    valid,
    underscore,      // valid for resolvers, not for RFC 1123
    empty_label,     // ".", "a..b", a leading dot
    label_too_long,  // more than 63 characters
    name_too_long,   // more than 253 characters (a trailing dot not counted)
    hyphen_at_edge,  // a label begins or ends with "-"
    not_ascii,       // international names go in as punycode ("xn--")
    bad_character,   // anything else outside letters, digits, "-" and "_"
};

HostNameVerdict check_host_name(std::string_view name);

// IPv4 in dotted-quad form, or IPv6 in any textual form (IPv4-mapped and scoped ones like
// fe80::1%eth0 included). none when the field is neither.
AddressFamily address_family(std::string_view field);

struct LineFinding {
    LineProblem problem = LineProblem::bad_address;
    std::size_t start = 0;  // in bytes of the line
    std::size_t length = 0;
    HostNameVerdict verdict = HostNameVerdict::valid;  // what is wrong with a name (bad or unusual)
};

// The problems a line has on its own, in line order; a name repeated in other lines is up to the
// caller, which sees the other lines (see LineCheckTally). Comments, blank lines and lines switched
// off by a disable marker have none.
std::vector<LineFinding> check_line(std::string_view line);

// The tooltip of a finding, naming the field it is about.
std::string describe_finding(const LineFinding& finding, std::string_view line);

// Lines that start a new part of the text for repeated names: the managed block's markers and the
// header of each profile in it.
bool is_section_boundary(std::string_view line);

// The fields of a line as extract_hostnames sees them (cut at the first "#", split at white
// space), each as its offset and length in the line: visit(start, length).
template <typename Visit>
void for_each_field(std::string_view line, Visit&& visit)
{
    const std::size_t hash = line.find('#');
    const std::string_view kept = trim(hash == std::string_view::npos ? line : line.substr(0, hash));
    if (kept.empty())
        return;
    const auto base = static_cast<std::size_t>(kept.data() - line.data());
    std::size_t pos = 0;
    while (pos < kept.size()) {
        std::size_t end = pos;
        while (end < kept.size() && text_scan::white_space_length_at(kept, end) == 0)
            ++end;
        visit(base + pos, end - pos);
        pos = end;
        while (pos < kept.size()) {
            const std::size_t blank = text_scan::white_space_length_at(kept, pos);
            if (blank == 0)
                break;
            pos += blank;
        }
    }
}

// The one walk over a line's fields that both check_line and LineCheckTally make, so the two cannot
// disagree on what a line holds: the first field is the address, every other one a name for it.
// Calls on_finding(const LineFinding&) for each problem the line has on its own, in line order, and
// on_name(start, length, family) for each name, after that name's finding if it has one. Gives the
// family of the line's address: none for a line without fields or with a bad address.
template <typename OnFinding, typename OnName>
AddressFamily walk_line(std::string_view line, OnFinding&& on_finding, OnName&& on_name)
{
    AddressFamily family = AddressFamily::none;
    bool at_address = true;
    bool named = false;
    std::size_t address_start = 0;
    std::size_t address_length = 0;
    for_each_field(line, [&](std::size_t start, std::size_t length) {
        const std::string_view field = line.substr(start, length);
        if (at_address) {
            at_address = false;
            address_start = start;
            address_length = length;
            family = address_family(field);
            if (family == AddressFamily::none)
                on_finding(LineFinding{LineProblem::bad_address, start, length});
            return;
        }
        named = true;
        const HostNameVerdict verdict = check_host_name(field);
        if (verdict == HostNameVerdict::underscore)
            on_finding(LineFinding{LineProblem::unusual_host_name, start, length, verdict});
        else if (verdict != HostNameVerdict::valid)
            on_finding(LineFinding{LineProblem::bad_host_name, start, length, verdict});
        on_name(start, length, family);
    });
    if (!at_address && !named)
        on_finding(LineFinding{LineProblem::no_host_name, address_start, address_length});
    return family;
}

// The key under which repeated names are counted: the name as the resolver compares it (ASCII case
// folded, a trailing dot dropped), hashed to 64 bits.
std::uint64_t host_name_key(std::string_view name);

}  // namespace corvane
