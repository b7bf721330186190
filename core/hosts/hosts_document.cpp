// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/hosts_document.h"

#include "core/base/constants.h"
#include "core/platform/file_io.h"
#include "core/platform/huge_page_advice.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvane {

namespace {

bool is_any_marker_line(std::string_view line)
{
    // Most lines are too short or too long to be a marker once trimmed; trim only the candidates.
    if (line.size() < END_MARKER.size())
        return false;
    const std::string_view trimmed = trim(line);
    return trimmed == BEGIN_MARKER || trimmed == END_MARKER;
}

// The hosts file reader also ends a line at a carriage return (alone or before a line feed), so a
// line holding one is guarded piece by piece as that reader will split it. Its bytes are kept as
// they are: only the "# " in front of a marker-like piece is added.
void append_guarded_pieces(TextSink& out, std::string_view line)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '\r')
            continue;
        const std::string_view piece = line.substr(start, i - start);
        if (is_any_marker_line(piece))
            out.append("# ");
        out.append(piece);
        if (i < line.size())
            out.append('\r');
        start = i + 1;
    }
}

// A line that reads as a marker would open or close the block on the next read-back, cutting it
// short and turning the rest into base text once more at every later read. Such lines are written
// commented out, so the block always ends where it was composed to end.
void append_guarded(TextSink& out, std::string_view text)
{
    // One pass over the whole text is cheaper than a search in every line of a long block list.
    const bool holds_carriage_return = text.find('\r') != std::string_view::npos;
    bool first = true;
    text_scan::for_each_line(text, [&](std::string_view line) {
        if (!first)
            out.append('\n');
        first = false;
        // A piece that reads as a marker is as long as one at least, and so is its whole line.
        if (holds_carriage_return && line.size() >= END_MARKER.size() && line.find('\r') != std::string_view::npos) {
            append_guarded_pieces(out, line);
            return;
        }
        if (is_any_marker_line(line))
            out.append("# ");
        out.append(line);
    });
}

void append_header_name(TextSink& out, std::string_view name)
{
    for (char c : name)
        out.append((c == '\n' || c == '\r') ? ' ' : c);
}

// Walks lines in order and tells which lie outside the managed block (markers compared trimmed).
class BlockFilter final {
public:
    bool keeps(std::string_view line)
    {
        // A marker is at least as long as END_MARKER; shorter lines need no trimming.
        if (line.size() >= END_MARKER.size()) {
            const std::string_view trimmed = trim(line);
            if (trimmed == BEGIN_MARKER) {
                inside_ = true;
                return false;
            }
            if (trimmed == END_MARKER) {
                inside_ = false;
                return false;
            }
        }
        return !inside_;
    }

private:
    bool inside_ = false;
};

std::string trimmed_base_text(std::string joined)
{
    const std::string_view trimmed = trim(joined);
    if (trimmed.empty())
        return {};
    const auto lead = static_cast<std::size_t>(trimmed.data() - joined.data());
    joined.resize(lead + trimmed.size());
    joined.erase(0, lead);
    joined += '\n';
    return joined;
}

}  // namespace

std::string compose_hosts_text(std::string_view base_system_hosts, const ProfileList& profiles)
{
    std::size_t size = trim(base_system_hosts).size() + 1;
    bool any_enabled = false;
    for (const Profile& p : profiles) {
        if (!profile_checked(p))
            continue;
        any_enabled = true;
        size += profile_name(p).size() + profile_content(p).size() + 32;
    }
    if (any_enabled)
        size += BEGIN_MARKER.size() + MANAGED_BLOCK_NOTICE.size() + END_MARKER.size() + 8;

    std::string text;
    text.reserve(size);
    platform::offer_huge_pages(text);
    TextSink out(text);
    compose_hosts_text(base_system_hosts, profiles, out);
    return text;
}

void compose_hosts_text(std::string_view base_system_hosts, const ProfileList& profiles, TextSink& out)
{
    const std::string_view base = trim(base_system_hosts);
    const bool any_enabled =
        std::any_of(profiles.begin(), profiles.end(), [](const Profile& p) { return profile_checked(p); });
    append_guarded(out, base);
    out.append('\n');
    if (any_enabled) {
        out.append('\n');
        out.append(BEGIN_MARKER);
        out.append('\n');
        out.append(MANAGED_BLOCK_NOTICE);
        out.append('\n');
        for (const Profile& p : profiles) {
            if (!profile_checked(p))
                continue;
            out.append("# [Profile: ");
            append_header_name(out, profile_name(p));
            out.append("]\n");
            append_guarded(out, trim(profile_content(p)));
            out.append("\n#\n");
        }
        out.append(END_MARKER);
        out.append('\n');
    }
}

std::vector<std::string_view> strip_managed_block(const std::vector<std::string_view>& lines)
{
    std::vector<std::string_view> kept;
    kept.reserve(lines.size());
    BlockFilter filter;
    for (std::string_view line : lines) {
        if (filter.keeps(line))
            kept.push_back(line);
    }
    return kept;
}

std::string base_from_editor_text(std::string_view editor_text)
{
    std::string joined;
    joined.reserve(editor_text.size() + 1);
    bool first = true;
    BlockFilter filter;
    text_scan::for_each_line(editor_text, [&](std::string_view line) {
        if (!filter.keeps(line))
            return;
        if (!first)
            joined += '\n';
        first = false;
        joined += line;
    });
    return trimmed_base_text(std::move(joined));
}

HostsRead parse_system_hosts(const std::string& path)
{
    HostsRead read;
    std::string bytes;
    int error_number = 0;
    if (Status status = read_whole_file(path, bytes, &error_number); !status) {
        // A file that is not there holds no lines that could be lost: the helper creates it. Every
        // other failure may hide lines, so syncing stays blocked.
        if (error_number == ENOENT) {
            read.ok = true;
            return read;
        }
        read.error = status.error();
    } else if (const std::size_t bad = utf8::first_invalid_byte(bytes); bad != std::string::npos) {
        read.error = "not valid UTF-8 text (byte " + std::to_string(bad) + "): '" + path + "'";
    } else {
        read.ok = true;
        read.base = base_from_editor_text(normalize_line_ends(bytes));
        return read;
    }
    read.base = "# Error loading " + path + ": " + read.error + "\n";
    return read;
}

}  // namespace corvane
