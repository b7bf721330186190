// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/conflicts.h"

#include "core/base/constants.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"

#include <algorithm>

namespace corvane {

namespace {

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool holds_line_break(std::string_view name)
{
    return name.find_first_of("\r\n") != std::string_view::npos;
}

// The marker as earlier versions wrote it, with the name's line breaks in place. A name with a
// carriage return but no line feed left such markers whole inside profile contents; they are still
// taken away and renamed so that those lines come back.
std::string legacy_marker(std::string_view profile_name)
{
    std::string marker(DISABLE_MARKER_PREFIX);
    marker += profile_name;
    marker += "] ";
    return marker;
}

// The forms of the profile's marker that a line may carry: the current one first.
std::vector<std::string> own_markers(std::string_view profile_name)
{
    std::vector<std::string> markers{disable_marker(profile_name)};
    if (holds_line_break(profile_name))
        markers.push_back(legacy_marker(profile_name));
    return markers;
}

// A marker at the start of `text` belongs to the longest profile marker that the text begins with:
// "# [DisabledBy:a] b] x" was switched off by "a] b", not by "a".
bool owned_by_a_longer_marker(std::string_view text, std::string_view marker, const std::vector<std::string>& longer)
{
    return std::any_of(longer.begin(), longer.end(), [&](const std::string& other) {
        return other.size() > marker.size() && starts_with(text, other);
    });
}

}  // namespace

std::string disable_marker(std::string_view profile_name)
{
    std::string marker(DISABLE_MARKER_PREFIX);
    marker.reserve(marker.size() + profile_name.size() + 2);
    // A line break would split the marker, leaving half of it as a line in force.
    for (char c : profile_name)
        marker += (c == '\n' || c == '\r') ? ' ' : c;
    marker += "] ";
    return marker;
}

std::vector<std::string> longer_markers(std::string_view name, const ProfileList& profiles)
{
    const std::vector<std::string> own = own_markers(name);
    std::vector<std::string> longer;
    for (const Profile& p : profiles) {
        const std::string_view other = profile_name(p);
        // Only a name that continues with "] " after this one can make a longer marker of the same start.
        if (other.size() <= name.size() + 1)
            continue;
        // Lines switched off in the older form of the other name's marker are its own just the same.
        for (std::string& other_marker : own_markers(other)) {
            const bool begins_with_own = std::any_of(own.begin(), own.end(), [&](const std::string& marker) {
                return other_marker.size() > marker.size() && starts_with(other_marker, marker);
            });
            if (begins_with_own && std::find(longer.begin(), longer.end(), other_marker) == longer.end())
                longer.push_back(std::move(other_marker));
        }
    }
    return longer;
}

std::string apply_markers(std::string_view text, std::string_view profile_name, const Conflicts& conflicts)
{
    std::vector<std::string_view> lines = split_lines(text);
    std::vector<bool> marked(lines.size(), false);
    std::size_t count = 0;
    for (const Conflict conflict : conflicts) {
        const std::size_t index = conflict.index();
        if (index < lines.size() && !marked[index]) {
            marked[index] = true;
            ++count;
        }
    }
    const std::string marker = disable_marker(profile_name);
    std::string out;
    out.reserve(text.size() + count * marker.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        if (marked[i])
            out += marker;
        out += lines[i];
    }
    return out;
}

bool holds_markers(std::string_view text, std::string_view profile_name)
{
    const std::vector<std::string> markers = own_markers(profile_name);
    return std::any_of(markers.begin(), markers.end(),
                       [text](const std::string& marker) { return text.find(marker) != std::string_view::npos; });
}

std::string remove_markers(std::string_view text, std::string_view profile_name, const std::vector<std::string>& longer)
{
    if (!holds_markers(text, profile_name))
        return std::string(text);
    const std::vector<std::string> markers = own_markers(profile_name);
    std::string out;
    bool changed = false;
    bool first = true;
    out.reserve(text.size());
    text_scan::for_each_line(text, [&](std::string_view line) {
        if (!first)
            out += '\n';
        first = false;
        // Only the whole marker counts: a line switched off by "Dev2" starts with "# [DisabledBy:Dev"
        // too, and must stay off when "Dev" is disabled.
        for (const std::string& marker : markers) {
            if (starts_with(line, marker) && !owned_by_a_longer_marker(line, marker, longer)) {
                line.remove_prefix(marker.size());
                changed = true;
                break;
            }
        }
        out += line;
    });
    if (!changed)
        return std::string(text);
    return out;
}

std::string rename_markers(std::string_view text, std::string_view old_name, std::string_view new_name,
                           const std::vector<std::string>& longer)
{
    const std::vector<std::string> old_markers = own_markers(old_name);
    const std::string new_marker = disable_marker(new_name);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    std::size_t scan = 0;
    while (true) {
        std::size_t found = std::string_view::npos;
        const std::string* old_marker = nullptr;
        for (const std::string& marker : old_markers) {
            const std::size_t at = text.find(marker, scan);
            if (at < found) {
                found = at;
                old_marker = &marker;
            }
        }
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        scan = found + old_marker->size();
        if (owned_by_a_longer_marker(text.substr(found), *old_marker, longer))
            continue;
        out.append(text.substr(start, found - start));
        out += new_marker;
        start = scan;
    }
}

}  // namespace corvane
