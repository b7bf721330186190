// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/remote/remote_content_check.h"

#include "core/base/constants.h"
#include "core/base/result.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <arpa/inet.h>

namespace corvane {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
// Where an HTML page shows itself: its first kilobyte.
constexpr std::size_t HTML_LOOK_AHEAD = 1024;
// A list may carry a few lines that are not hosts lines (they are dropped); more than one in ten means
// the body is something else.
constexpr std::int64_t MOST_INVALID_PER_TEN = 1;

bool is_ascii_name_char(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool is_control_byte(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') || c == 0x7F;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(text[i]) != prefix[i])
            return false;
    return true;
}

bool contains_ignoring_case(std::string_view text, std::string_view needle)
{
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
        if (starts_with_ignoring_case(text.substr(i), needle))
            return true;
    return false;
}

// Each byte of Latin-1 text is its own code point.
std::string latin1_to_utf8(std::string_view body)
{
    std::string out;
    out.reserve(body.size() + body.size() / 8);
    for (char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

bool is_field_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && is_field_separator(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_field_separator(text.back()))
        text.remove_suffix(1);
    return text;
}

enum class AddressKind { Invalid, Blocking, Other };

// The address field as the resolver reads it: IPv4 dotted quad or IPv6, the latter with an optional
// zone ("fe80::1%eth0"). Blocking addresses send a name nowhere: 0.0.0.0, 127.0.0.1, :: and ::1, written
// without a zone.
AddressKind classify_address(std::string_view field)
{
    std::array<char, 64> text{};
    if (field.empty() || field.size() >= text.size())
        return AddressKind::Invalid;
    std::memcpy(text.data(), field.data(), field.size());
    std::array<unsigned char, 16> bytes{};
    if (::inet_pton(AF_INET, text.data(), bytes.data()) == 1) {
        const bool any = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
        const bool loopback = bytes[0] == 127 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1;
        return (any || loopback) ? AddressKind::Blocking : AddressKind::Other;
    }
    const std::size_t zone = field.find('%');
    if (zone != std::string_view::npos) {
        if (zone + 1 == field.size())
            return AddressKind::Invalid;
        for (char c : field.substr(zone + 1))
            if (!is_ascii_name_char(static_cast<unsigned char>(c)))
                return AddressKind::Invalid;
        text[zone] = '\0';
    }
    if (::inet_pton(AF_INET6, text.data(), bytes.data()) != 1)
        return AddressKind::Invalid;
    if (zone != std::string_view::npos)
        return AddressKind::Other;
    bool zero_prefix = true;
    for (std::size_t i = 0; i < 15; ++i)
        zero_prefix = zero_prefix && bytes[i] == 0;
    return (zero_prefix && (bytes[15] == 0 || bytes[15] == 1)) ? AddressKind::Blocking : AddressKind::Other;
}

// A name written fully qualified ("dot.test.") is one the resolver never matches in a hosts file: it is
// kept without its trailing dots, and a "name" of dots alone is none.
std::string_view without_trailing_dots(std::string_view field)
{
    while (!field.empty() && field.back() == '.')
        field.remove_suffix(1);
    return field;
}

bool is_host_name(std::string_view field)
{
    if (without_trailing_dots(field).empty() || field.size() > 253)
        return false;
    for (char c : field)
        if (!is_ascii_name_char(static_cast<unsigned char>(c)))
            return false;
    return true;
}

enum class LineKind { Blank, Comment, Host, Invalid };

struct LineVerdict {
    LineKind kind = LineKind::Invalid;
    AddressKind address = AddressKind::Invalid;
    int trailing_dot_names = 0;
};

// A hosts line is an address and at least one name, separated by blanks, with an optional comment after
// "#"; anything other than printable ASCII before the comment makes it something else.
LineVerdict classify_line(std::string_view line)
{
    for (char c : line)
        if (is_control_byte(static_cast<unsigned char>(c)))
            return {};
    const std::size_t hash = line.find('#');
    const std::string_view body = trim_blanks(line.substr(0, hash));
    if (body.empty())
        return {hash == std::string_view::npos ? LineKind::Blank : LineKind::Comment, AddressKind::Invalid};
    for (char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (byte < 0x20 && !is_field_separator(c)) || byte == 0x7F)
            return {};
    }
    LineVerdict verdict;
    std::size_t pos = 0;
    int fields = 0;
    while (pos < body.size()) {
        while (pos < body.size() && is_field_separator(body[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < body.size() && !is_field_separator(body[pos]))
            ++pos;
        const std::string_view field = body.substr(start, pos - start);
        if (field.empty())
            break;
        if (fields == 0) {
            verdict.address = classify_address(field);
            if (verdict.address == AddressKind::Invalid)
                return {};
        } else if (!is_host_name(field)) {
            return {};
        } else if (field.back() == '.') {
            ++verdict.trailing_dot_names;
        }
        ++fields;
    }
    if (fields < 2)
        return {};
    verdict.kind = LineKind::Host;
    return verdict;
}

// A hosts line with the trailing dots of its names taken off; blanks and the comment stay as they are.
std::string with_names_unqualified(std::string_view line)
{
    const std::size_t hash = std::min(line.find('#'), line.size());
    std::string out;
    out.reserve(line.size());
    std::size_t pos = 0;
    bool address = true;
    while (pos < hash) {
        if (is_field_separator(line[pos])) {
            out += line[pos++];
            continue;
        }
        const std::size_t start = pos;
        while (pos < hash && !is_field_separator(line[pos]))
            ++pos;
        const std::string_view field = line.substr(start, pos - start);
        out += address ? field : without_trailing_dots(field);
        address = false;
    }
    out += line.substr(hash);
    return out;
}

// Lines that would pass for the managed block's own lines or for a disable marker: they could end the
// block early, or turn into lines in force when some profile's markers are taken away.
bool poses_as_marker(std::string_view line)
{
    if (line.find(DISABLE_MARKER_PREFIX) != std::string_view::npos ||
        line.find(BEGIN_MARKER) != std::string_view::npos || line.find(END_MARKER) != std::string_view::npos ||
        line.find(MANAGED_BLOCK_NOTICE) != std::string_view::npos)
        return true;
    return trim(line).substr(0, 11) == "# [Profile:";
}

// An HTML page: one of its opening tags among the first kilobyte's lines that are not comments.
bool looks_like_html_start(std::string_view text)
{
    bool found = false;
    text_scan::for_each_line(text.substr(0, HTML_LOOK_AHEAD), [&](std::string_view line) {
        const std::string_view t = trim(line);
        if (found || t.empty() || t.front() == '#')
            return;
        for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body"})
            found = found || contains_ignoring_case(t, tag);
    });
    return found;
}

std::string plural(std::int64_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

ContentCheck refused(std::string reason)
{
    ContentCheck check;
    check.reason = "Refused: " + std::move(reason);
    return check;
}

// The body as UTF-8 text with line feeds, or why it is no text to read.
Result<std::string> decoded_text(std::string_view body)
{
    if (body.size() >= 2 && ((body[0] == '\xFF' && body[1] == '\xFE') || (body[0] == '\xFE' && body[1] == '\xFF')))
        return failure("the list is UTF-16 text; only UTF-8 or Latin-1 is read");
    if (body.find('\0') != std::string_view::npos)
        return failure("the server sent binary data, not a hosts list");
    if (body.substr(0, UTF8_BOM.size()) == UTF8_BOM)
        body.remove_prefix(UTF8_BOM.size());
    return is_valid_utf8(body) ? normalize_line_ends(body) : normalize_line_ends(latin1_to_utf8(body));
}

// The first pass: every line sorted, so a body that is not a hosts list is refused before anything
// is built.
struct SortedLines {
    std::vector<LineVerdict> verdicts;
    std::int64_t host_lines = 0;
    std::int64_t invalid_lines = 0;
    std::int64_t markup_lines = 0;
    std::int64_t first_invalid = 0;  // its line number, from 1
};

SortedLines sort_lines(std::string_view text)
{
    SortedLines sorted;
    sorted.verdicts.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    text_scan::for_each_line(text, [&](std::string_view line) {
        const LineVerdict verdict = classify_line(line);
        sorted.verdicts.push_back(verdict);
        if (verdict.kind == LineKind::Host) {
            ++sorted.host_lines;
        } else if (verdict.kind == LineKind::Invalid) {
            ++sorted.invalid_lines;
            if (sorted.first_invalid == 0)
                sorted.first_invalid = static_cast<std::int64_t>(sorted.verdicts.size());
            const std::string_view t = trim_blanks(line);
            if (!t.empty() && t.front() == '<')
                ++sorted.markup_lines;
        }
    });
    return sorted;
}

// Whether the lines make a hosts list: markup, too many lines that are not hosts lines, or none
// that is, refuse it.
Status check_line_mix(const SortedLines& sorted)
{
    const std::int64_t content_lines = sorted.host_lines + sorted.invalid_lines;
    if (sorted.markup_lines > 0 && sorted.markup_lines * 2 > content_lines)
        return failure("the server sent markup (HTML or XML), not a hosts list");
    if (sorted.invalid_lines * 10 > content_lines * MOST_INVALID_PER_TEN)
        return failure(std::to_string(sorted.invalid_lines) + " of " + plural(content_lines, "line", "lines") + " " +
                       (sorted.invalid_lines == 1 ? "is not a hosts line" : "are not hosts lines") +
                       " (\"address name...\"), the first at line " + std::to_string(sorted.first_invalid));
    if (sorted.host_lines == 0)
        return failure("the list holds no hosts lines");
    return {};
}

// The second pass: what may reach the system file, and what was dropped on the way.
ContentCheck kept_lines(std::string_view text, const std::vector<LineVerdict>& verdicts, bool block_list)
{
    ContentCheck check;
    check.accepted = true;
    check.content.reserve(text.size());
    const bool ends_with_line_feed = !text.empty() && text.back() == '\n';
    if (ends_with_line_feed)
        text.remove_suffix(1);
    std::size_t index = 0;
    bool first = true;
    text_scan::for_each_line(text, [&](std::string_view line) {
        const LineVerdict verdict = verdicts[index++];
        if (verdict.kind == LineKind::Invalid)
            return;
        if (poses_as_marker(line)) {
            ++check.marker_lines;
            return;
        }
        if (verdict.kind == LineKind::Host) {
            if (block_list && verdict.address != AddressKind::Blocking) {
                ++check.dropped_lines;
                return;
            }
            ++check.line_count;
        }
        if (!first)
            check.content += '\n';
        if (verdict.trailing_dot_names > 0) {
            check.trailing_dot_names += verdict.trailing_dot_names;
            check.content += with_names_unqualified(line);
        } else {
            check.content += line;
        }
        first = false;
    });
    if (ends_with_line_feed && !check.content.empty())
        check.content += '\n';
    return check;
}

}  // namespace

ContentCheck check_remote_content(std::string_view body, bool block_list)
{
    const Result<std::string> decoded = decoded_text(body);
    if (!decoded)
        return refused(decoded.error());
    const std::string_view text = *decoded;
    if (looks_like_html_start(text))
        return refused("the server sent an HTML page, not a hosts list");

    const SortedLines sorted = sort_lines(text);
    if (Status hosts_list = check_line_mix(sorted); !hosts_list)
        return refused(hosts_list.error());

    ContentCheck check = kept_lines(text, sorted.verdicts, block_list);
    check.invalid_lines = sorted.invalid_lines;
    if (check.line_count == 0)
        return refused(check.dropped_lines > 0
                           ? "no line of the list has a blocking address (0.0.0.0, 127.0.0.1, :: or ::1); "
                             "a list that maps names needs block-list mode off"
                           : "the list holds no hosts lines");
    return check;
}

std::string describe_update(const ContentCheck& check)
{
    std::string text = "Updated: " + plural(check.line_count, "host line", "host lines");
    if (check.dropped_lines > 0)
        text += ", " + plural(check.dropped_lines, "line", "lines") +
                " with an address other than 0.0.0.0, 127.0.0.1, :: or ::1 dropped";
    if (check.invalid_lines > 0)
        text += ", " + plural(check.invalid_lines, "line", "lines") + " that " +
                (check.invalid_lines == 1 ? "is" : "are") + " not a hosts line dropped";
    if (check.marker_lines > 0)
        text += ", " + plural(check.marker_lines, "line", "lines") + " posing as Corvane's markers dropped";
    if (check.trailing_dot_names > 0)
        text += ", the trailing dot dropped from " + plural(check.trailing_dot_names, "name", "names");
    return text;
}

FetchOutcome checked_fetch_outcome(std::string_view body, bool block_list, std::string etag, std::string last_modified)
{
    ContentCheck check = check_remote_content(body, block_list);
    FetchOutcome outcome;
    if (!check.accepted) {
        outcome.kind = FetchOutcome::Kind::Refused;
        outcome.message = std::move(check.reason);
        return outcome;
    }
    outcome.kind = FetchOutcome::Kind::Updated;
    outcome.message = describe_update(check);
    outcome.content = std::move(check.content);
    outcome.etag = std::move(etag);
    outcome.last_modified = std::move(last_modified);
    outcome.line_count = check.line_count;
    outcome.dropped_lines = check.dropped_lines;
    return outcome;
}

}  // namespace corvane
