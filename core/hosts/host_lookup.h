// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Which lines of a hosts text map one host name, and what the system resolver makes of each. The
// resolver reads the file from the top and the first line that maps the name answers for its
// address family; later lines of that family are shadowed. Names compare without regard to ASCII
// case, as the resolver compares them (the conflict search, unlike this, is case-sensitive).
enum class HostLineRole {
    answers,       // the first line of its address family
    shadowed,      // a later line of a family that an earlier line already answers for
    switched_off,  // behind a disable marker; it would map the name if the marker were taken away
    bad_address,   // the first field is no IPv4 or IPv6 address, so the resolver skips the line
};

enum class AddressFamily { none, ipv4, ipv6 };

struct HostLine {
    std::size_t line_number = 0;  // from 1, in the hosts text
    std::string line;             // as it stands, without a carriage return at its end
    HostLineRole role = HostLineRole::answers;
    AddressFamily family = AddressFamily::none;
    std::string address;  // the first field (of the switched-off line behind its marker)
    // Where the line comes from: the base text, or the profile whose header heads its part of the
    // managed block (in_profile false and profile empty: the base text).
    bool in_profile = false;
    std::string profile;
    std::string disabled_by;  // switched_off: the name in the marker
};

// Every line of hosts_text that maps hostname or would map it without its disable marker, in file
// order. Any text works: lines with carriage returns and texts without a managed block too.
std::vector<HostLine> lookup_host(std::string_view hosts_text, std::string_view hostname);

}  // namespace corvane
