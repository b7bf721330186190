// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/line_checks.h"

#include "core/base/constants.h"

#include <arpa/inet.h>

#include <cstring>

namespace corvane {

namespace {

// Judges single hosts lines and single names, without knowledge of other lines. check_line
// collects what walk_line reports, and walk_line relies on address_family for the first field and
// check_host_name for the rest; describe_finding later turns a finding into text, using the
// verdict stored in it. is_section_boundary and host_name_key serve callers that compare names
// across lines, such as LineCheckTally. Nothing here keeps state between calls.
constexpr std::size_t MAX_NAME_LENGTH = 253;
constexpr std::size_t MAX_LABEL_LENGTH = 63;
// The longest IPv6 text (45) and an interface name (15), with room to spare; anything longer is no
// address, and the copy for inet_pton stays on the stack.
constexpr std::size_t MAX_ADDRESS_LENGTH = 80;
constexpr std::string_view PROFILE_HEADER_PREFIX = "# [Profile: ";

// Spelled out rather than left to isalnum, whose answer depends on the locale.
bool is_ascii_alnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text must be no longer than MAX_ADDRESS_LENGTH, which address_family checks first. It is
// copied because inet_pton wants a terminated string and a view has no terminator.
bool parses_as(int family, std::string_view text)
{
    char buffer[MAX_ADDRESS_LENGTH + 1];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    // Sixteen bytes hold an IPv6 address, the larger of the two results; only the return value is
    // used.
    unsigned char address[16];
    return ::inet_pton(family, buffer, address) == 1;
}

// An interface name or number after the "%" of a scoped IPv6 address.
bool is_scope(std::string_view scope)
{
    if (scope.empty())
        return false;
    for (const char c : scope) {
        const auto byte = static_cast<unsigned char>(c);
        if (!is_ascii_alnum(byte) && c != '.' && c != '-' && c != '_')
            return false;
    }
    return true;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string name_fault(HostNameVerdict verdict)
{
    switch (verdict) {
    case HostNameVerdict::empty_label:
        return "it has an empty label (two dots in a row, or a dot at its start)";
    case HostNameVerdict::label_too_long:
        return "one of its labels is longer than 63 characters";
    case HostNameVerdict::name_too_long:
        return "it is longer than 253 characters";
    case HostNameVerdict::hyphen_at_edge:
        return "one of its labels begins or ends with a hyphen";
    case HostNameVerdict::not_ascii:
        return "international names go in as punycode (xn--...)";
    case HostNameVerdict::bad_character:
        return "only letters, digits and hyphens may stand between its dots";
    // Neither verdict makes a bad_host_name finding, so there is no reason to give.
    case HostNameVerdict::valid:
    case HostNameVerdict::underscore:
        break;
    }
    return {};
}

}  // namespace

bool is_warning(LineProblem problem)
{
    return problem == LineProblem::unusual_host_name || problem == LineProblem::repeated_host_name;
}

// Gives the first fault found, so the order of the tests decides which one a name with several is
// told about. Only one trailing dot is dropped: "example.com." is valid, while "." and "a.." come
// out as empty_label.
HostNameVerdict check_host_name(std::string_view name)
{
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);  // a fully qualified name
    if (name.empty())
        return HostNameVerdict::empty_label;
    // Comes before the length test, so a long international name is told about punycode rather
    // than its length in bytes.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return HostNameVerdict::not_ascii;
    }
    if (name.size() > MAX_NAME_LENGTH)
        return HostNameVerdict::name_too_long;

    bool underscore = false;
    std::size_t start = 0;
    // The bound includes name.size() so that a dot left at the end still yields an empty last
    // label: "a.." is cut to "a.", and the second round starts at 2, equal to the size.
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view label = name.substr(start, end - start);
        if (label.empty())
            return HostNameVerdict::empty_label;
        if (label.size() > MAX_LABEL_LENGTH)
            return HostNameVerdict::label_too_long;
        for (const char c : label) {
            // Only noted, as a real fault further on outweighs it: "a_b.-c" gives hyphen_at_edge,
            // not underscore.
            if (c == '_')
                underscore = true;
            else if (c != '-' && !is_ascii_alnum(static_cast<unsigned char>(c)))
                return HostNameVerdict::bad_character;
        }
        // front and back need a label that is not empty, which the test above has made sure of.
        if (label.front() == '-' || label.back() == '-')
            return HostNameVerdict::hyphen_at_edge;
        start = end + 1;
    }
    return underscore ? HostNameVerdict::underscore : HostNameVerdict::valid;
}

AddressFamily address_family(std::string_view field)
{
    if (field.empty() || field.size() > MAX_ADDRESS_LENGTH)
        return AddressFamily::none;
    if (parses_as(AF_INET, field))
        return AddressFamily::ipv4;
    // The scope is checked apart and cut off before parsing: "fe80::1%eth0" is parsed as "fe80::1"
    // with scope "eth0". A "%" with nothing after it gives none, and so does a scope on an IPv4
    // address.
    const std::size_t percent = field.find('%');
    if (percent == std::string_view::npos)
        return parses_as(AF_INET6, field) ? AddressFamily::ipv6 : AddressFamily::none;
    if (is_scope(field.substr(percent + 1)) && parses_as(AF_INET6, field.substr(0, percent)))
        return AddressFamily::ipv6;
    return AddressFamily::none;
}

std::vector<LineFinding> check_line(std::string_view line)
{
    std::vector<LineFinding> findings;
    // Names are ignored here, since a repeat can only be judged against the other lines.
    walk_line(
        line, [&](const LineFinding& finding) { findings.push_back(finding); },
        [](std::size_t, std::size_t, AddressFamily) {});
    return findings;
}

std::string describe_finding(const LineFinding& finding, std::string_view line)
{
    // The offsets count bytes of the line the finding was made from, so the same text has to be
    // passed; substr throws if the start lies beyond its end.
    const std::string field = quoted(line.substr(finding.start, finding.length));
    switch (finding.problem) {
    case LineProblem::bad_address:
        return field + " is no IPv4 or IPv6 address, so the resolver skips this line";
    case LineProblem::no_host_name:
        return "The address " + field + " has no host name after it";
    case LineProblem::bad_host_name:
        return field + " is no valid host name: " + name_fault(finding.verdict);
    case LineProblem::unusual_host_name:
        return field + " holds an underscore: resolvers accept it, but it is no valid host name for every program";
    case LineProblem::repeated_host_name:
        return field + " is named more than once in this profile for the same kind of address; the first line "
                       "naming it answers";
    }
    return {};
}

bool is_section_boundary(std::string_view line)
{
    const std::string_view trimmed = trim(line);
    if (trimmed == BEGIN_MARKER || trimmed == END_MARKER)
        return true;
    // The size test asks for at least one character after the prefix, so the closing bracket is
    // never part of the prefix itself.
    return trimmed.size() > PROFILE_HEADER_PREFIX.size() &&
           trimmed.substr(0, PROFILE_HEADER_PREFIX.size()) == PROFILE_HEADER_PREFIX && trimmed.back() == ']';
}

std::uint64_t host_name_key(std::string_view name)
{
    // Dropped as in check_host_name, so "Example.COM." and "example.com" share one key.
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    // FNV-1a over the case-folded bytes, then a finaliser that spreads them over all 64 bits.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : name) {
        const char folded = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper
        // bits of the hash where char is signed.
        hash ^= static_cast<unsigned char>(folded);
        hash *= 0x100000001b3ull;
    }
    // LineCheckTally keeps only the low 48 bits of the result, so those have to depend on the
    // whole hash.
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 31;
    return hash;
}

}  // namespace corvane
