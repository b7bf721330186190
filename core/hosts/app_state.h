// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/conflicts.h"
#include "core/hosts/marker_renames.h"
#include "core/store/profile.h"
#include "core/text/text_sink.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The window's data, free of any widget. App (ui/) owns one and drives it from its handlers.
struct AppState {
    ProfileList profiles;
    std::string base_system_hosts;
    std::optional<std::string> current_profile_id;  // none: the Local Hosts view

    // False when the hosts file could not be read at start: base_system_hosts then holds only the
    // error line, and a sync must not write it over the system file's unread lines.
    bool hosts_file_read = true;
    std::string hosts_read_error;

    // First record with that id, or nullptr.
    Profile* find_profile(std::string_view id);
    const Profile* find_profile(std::string_view id) const;

    std::string compose() const;  // compose_hosts_text(base_system_hosts, profiles)
    void compose(TextSink& out) const;

    EnableConflicts enable_conflicts(std::size_t profile_index) const;
    // Marks the conflicting lines of the base text and of the other profiles with the name's marker.
    void apply_disable_markers(std::string_view profile_name, const EnableConflicts& conflicts);
    // cleanup_markers: the base text first, then every profile's content. A line whose marker is
    // that of a longer profile name beginning with this one's marker (see longer_markers) is the
    // other profile's and stays off.
    void cleanup_markers(std::string_view profile_name);
    // In the base text and every profile's content, enabled or not; markers of longer names are
    // left alone as in cleanup_markers.
    void rename_markers(std::string_view old_name, std::string_view new_name);
    // Several profiles' markers moved at once, in one pass over each text (see MarkerRenames); a
    // record whose text does not change is left exactly as it was.
    void rename_markers(const std::vector<MarkerRename>& renames);

    // Deleting an enabled profile while keeping its lines: appends
    // "\n# Preserved from deleted profile: <name>\n<trimmed content>\n" to the base text (after a
    // line feed if the base does not end with one). Blank content adds nothing.
    void preserve_deleted_profile_lines(std::string_view name, std::string_view content);
};

}  // namespace corvane
