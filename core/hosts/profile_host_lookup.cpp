// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/profile_host_lookup.h"

#include "core/base/constants.h"
#include "core/hosts/hosts_document.h"
#include "core/text/text.h"

#include <algorithm>

namespace corvane {

namespace {

std::size_t line_count(std::string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Where one enabled profile's content sits in the composed text.
struct ComposedPart {
    const Profile* profile = nullptr;
    std::size_t first_line = 0;  // of its trimmed content, in the composed text
    std::size_t lines = 0;
    std::size_t lines_trimmed_before = 0;  // leading lines the trimming dropped from its content
};

// The composed text puts the trimmed base first, then a blank line, the begin marker and the notice,
// then per enabled profile a header, its trimmed content and a "#" line. Composing never adds or
// removes a line feed inside a part, so the parts' places follow from their line counts.
std::vector<ComposedPart> composed_parts(std::string_view base_system_hosts, const ProfileList& profiles,
                                         std::size_t& base_lines)
{
    base_lines = line_count(trim(base_system_hosts));
    std::vector<ComposedPart> parts;
    std::size_t next = base_lines + 1 + 1 + line_count(MANAGED_BLOCK_NOTICE) + 1;  // the first header
    for (const Profile& profile : profiles) {
        if (!profile_checked(profile))
            continue;
        const std::string_view content = profile_content(profile);
        const std::string_view trimmed = trim(content);
        ComposedPart part;
        part.profile = &profile;
        part.first_line = next + 1;
        part.lines = line_count(trimmed);
        if (!trimmed.empty())
            part.lines_trimmed_before = line_count(content.substr(0, std::size_t(trimmed.data() - content.data()))) - 1;
        parts.push_back(part);
        next = part.first_line + part.lines + 1;
    }
    return parts;
}

ProfileHostLine in_profile(HostLine found, const Profile& profile, std::size_t source_line)
{
    ProfileHostLine entry;
    entry.found = std::move(found);
    entry.profile_id = std::string(profile_id(profile));
    entry.profile_name = std::string(display_name(profile));
    entry.source_line = source_line;
    return entry;
}

}  // namespace

std::vector<ProfileHostLine> lookup_host_in_profiles(std::string_view base_system_hosts, const ProfileList& profiles,
                                                     std::string_view hostname)
{
    std::vector<ProfileHostLine> result;
    const std::string composed = compose_hosts_text(base_system_hosts, profiles);
    std::size_t base_lines = 0;
    const std::vector<ComposedPart> parts = composed_parts(base_system_hosts, profiles, base_lines);

    for (HostLine& found : lookup_host(composed, hostname)) {
        const std::size_t number = found.line_number;
        const auto part = std::find_if(parts.begin(), parts.end(), [number](const ComposedPart& p) {
            return number >= p.first_line && number < p.first_line + p.lines;
        });
        if (number > base_lines && part != parts.end()) {
            result.push_back(in_profile(std::move(found), *part->profile,
                                        number - part->first_line + 1 + part->lines_trimmed_before));
            continue;
        }
        ProfileHostLine entry;
        entry.found = std::move(found);
        entry.source_line = number;
        result.push_back(std::move(entry));
    }

    for (const Profile& profile : profiles) {
        if (profile_checked(profile))
            continue;
        for (HostLine& found : lookup_host(profile_content(profile), hostname)) {
            const std::size_t number = found.line_number;
            ProfileHostLine entry = in_profile(std::move(found), profile, number);
            entry.in_disabled_profile = true;
            // Read on its own, the profile's text has no block: the line belongs to the profile.
            entry.found.in_profile = true;
            entry.found.profile = entry.profile_name;
            result.push_back(std::move(entry));
        }
    }
    return result;
}

const ProfileHostLine* answering_line(const std::vector<ProfileHostLine>& lines)
{
    for (const ProfileHostLine& line : lines) {
        if (!line.in_disabled_profile && line.found.role == HostLineRole::answers)
            return &line;
    }
    return nullptr;
}

}  // namespace corvane
