/*
 * Switches lines of a text off and on again through a marker that carries a profile's name. One
 * function builds the marker, and those that add, strip or rename it all call it, so they agree on
 * its exact bytes. Each takes a view of the text and returns a new string, leaving the caller's
 * text as it was.
 */
#include "conflicts.h"

#include "constants.h"
#include "text.h"
#include "text_scan.h"

namespace corvane {

std::string disable_marker(std::string_view profile_name)
{
    std::string marker(DISABLE_MARKER_PREFIX);
    marker += profile_name;
    marker += "] ";
    return marker;
}

std::string apply_markers(std::string_view text, std::string_view profile_name, const Conflicts& conflicts)
{
    std::vector<std::string_view> lines = split_lines(text);
    std::vector<bool> marked(lines.size(), false);
    std::size_t count = 0;
    // Two conflicts may name the same line; the flag keeps that line from getting two markers, of
    // which remove_markers would strip only one. Indexes past the last line are passed over.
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

std::string remove_markers(std::string_view text, std::string_view profile_name)
{
    const std::string marker = disable_marker(profile_name);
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
        if (line.substr(0, marker.size()) == marker) {
            line.remove_prefix(marker.size());
            changed = true;
        }
        out += line;
    });
    if (!changed)
        return std::string(text);
    return out;
}

std::string rename_markers(std::string_view text, std::string_view old_name, std::string_view new_name)
{
    const std::string old_marker = disable_marker(old_name);
    const std::string new_marker = disable_marker(new_name);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(old_marker, start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, found - start));
        out += new_marker;
        // Searching goes on behind the match in the old text, so a marker just written is never
        // matched again. The marker is never empty, as it ends in "] ", so start grows each round
        // and the loop ends.
        start = found + old_marker.size();
    }
}

}  // namespace corvane
