// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/app_state.h"

#include "core/hosts/hosts_document.h"
#include "core/text/text.h"

namespace corvane {

// Applies the hosts operations to the base text and the profiles held together in one state.
// Composing and conflict search only read that state and pass it on to free functions. The marker
// methods rewrite it: each takes the base text and the profile contents through the same text
// function and stores the results back. Profiles are looked up by a linear scan on their id.
Profile* AppState::find_profile(std::string_view id)
{
    for (Profile& p : profiles) {
        if (profile_id(p) == id)
            return &p;
    }
    return nullptr;
}

const Profile* AppState::find_profile(std::string_view id) const
{
    for (const Profile& p : profiles) {
        if (profile_id(p) == id)
            return &p;
    }
    return nullptr;
}

std::string AppState::compose() const
{
    return compose_hosts_text(base_system_hosts, profiles);
}

void AppState::compose(TextSink& out) const
{
    compose_hosts_text(base_system_hosts, profiles, out);
}

EnableConflicts AppState::enable_conflicts(std::size_t profile_index) const
{
    return find_enable_conflicts(base_system_hosts, profiles, profile_index);
}

void AppState::apply_disable_markers(std::string_view profile_name, const EnableConflicts& conflicts)
{
    if (!conflicts.base.empty())
        base_system_hosts = apply_markers(base_system_hosts, profile_name, conflicts.base);
    // The groups name profiles by position, so the list must keep its order between
    // enable_conflicts() and this call. A position past the end is skipped.
    for (const ProfileConflicts& group : conflicts.profiles) {
        if (group.profile_index >= profiles.size() || group.conflicts.empty())
            continue;
        Profile& p = profiles[group.profile_index];
        set_profile_content(p, apply_markers(profile_content(p), profile_name, group.conflicts));
    }
}

void AppState::cleanup_markers(std::string_view profile_name)
{
    // The longer names' markers are gathered once, before any text changes, and serve the base
    // text and every profile alike.
    const std::vector<std::string> longer = longer_markers(profile_name, profiles);
    base_system_hosts = remove_markers(base_system_hosts, profile_name, longer);
    for (Profile& p : profiles) {
        const std::string_view content = profile_content(p);
        // A cheap way out for contents without this marker, which saves building a cleaned copy.
        if (!holds_markers(content, profile_name))
            continue;
        std::string cleaned = remove_markers(content, profile_name, longer);
        // A record whose text did not change is left exactly as it was, absent member included.
        if (cleaned != content)
            set_profile_content(p, std::move(cleaned));
    }
}

void AppState::rename_markers(std::string_view old_name, std::string_view new_name)
{
    const std::vector<std::string> longer = longer_markers(old_name, profiles);
    // The qualifier is needed: inside the class the plain name finds the member functions, which
    // hide the free one.
    base_system_hosts = corvane::rename_markers(base_system_hosts, old_name, new_name, longer);
    for (Profile& p : profiles)
        set_profile_content(p, corvane::rename_markers(profile_content(p), old_name, new_name, longer));
}

void AppState::rename_markers(const std::vector<MarkerRename>& renames)
{
    const MarkerRenames moves(renames, profiles);
    std::string moved;
    // apply() tells whether moved now holds a new text; on false the stored text is not touched.
    if (moves.apply(base_system_hosts, moved))
        base_system_hosts = std::move(moved);
    for (Profile& p : profiles) {
        if (moves.apply(profile_content(p), moved))
            set_profile_content(p, std::move(moved));
    }
}

void AppState::preserve_deleted_profile_lines(std::string_view name, std::string_view content)
{
    const std::string_view kept = trim(content);
    if (kept.empty())
        return;
    // The empty test must come first, since back() on an empty string is undefined. A base of "a"
    // with name "X" and content " b " becomes "a\n\n# Preserved from deleted profile: X\nb\n".
    if (base_system_hosts.empty() || base_system_hosts.back() != '\n')
        base_system_hosts += '\n';
    base_system_hosts += "\n# Preserved from deleted profile: ";
    base_system_hosts += name;
    base_system_hosts += '\n';
    base_system_hosts += kept;
    base_system_hosts += '\n';
}

}  // namespace corvane
