// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/marker_renames.h"

#include "core/base/constants.h"
#include "core/hosts/conflicts.h"

namespace corvane {

namespace {

constexpr std::string_view MARKER_END = "] ";

// What stands between the prefix and "] " in the marker of a name: in the current form each line
// break is a space, in the older form the name is as it is.
std::vector<std::string> marker_names(std::string_view name)
{
    const std::string marker = disable_marker(name);
    std::vector<std::string> forms{
        marker.substr(DISABLE_MARKER_PREFIX.size(), marker.size() - DISABLE_MARKER_PREFIX.size() - MARKER_END.size())};
    if (forms.front() != name)
        forms.emplace_back(name);
    return forms;
}

}  // namespace

MarkerRenames::MarkerRenames(const std::vector<MarkerRename>& renames, const ProfileList& profiles)
{
    for (const Profile& p : profiles) {
        for (std::string& form : marker_names(profile_name(p))) {
            longest_name_ = std::max(longest_name_, form.size());
            names_.insert(std::move(form));
        }
    }
    for (const MarkerRename& rename : renames) {
        const std::string new_marker = disable_marker(rename.new_name);
        for (std::string& form : marker_names(rename.old_name)) {
            longest_name_ = std::max(longest_name_, form.size());
            new_markers_.emplace(form, new_marker);
            names_.insert(std::move(form));
        }
    }
}

bool MarkerRenames::apply(std::string_view text, std::string& out) const
{
    if (new_markers_.empty())
        return false;
    bool changed = false;
    std::size_t copied = 0;  // text before this is in `out` already
    std::size_t scan = 0;
    while (true) {
        const std::size_t at = text.find(DISABLE_MARKER_PREFIX, scan);
        if (at == std::string_view::npos)
            break;
        const std::size_t name_start = at + DISABLE_MARKER_PREFIX.size();
        // The longest name of a profile whose marker the text holds here; no name is longer than
        // longest_name_, so the search ends there.
        const std::string_view reach = text.substr(name_start, longest_name_ + MARKER_END.size());
        std::size_t owner_end = std::string_view::npos;
        for (std::size_t end = reach.find(MARKER_END); end != std::string_view::npos;
             end = reach.find(MARKER_END, end + 1)) {
            if (names_.count(std::string(reach.substr(0, end))) != 0)
                owner_end = name_start + end;
        }
        if (owner_end == std::string_view::npos) {
            scan = name_start;
            continue;
        }
        // The whole marker is its owner's: nothing inside it is taken for another marker.
        scan = owner_end + MARKER_END.size();
        const auto moved = new_markers_.find(std::string(text.substr(name_start, owner_end - name_start)));
        if (moved == new_markers_.end())
            continue;
        if (!changed) {
            out.clear();
            out.reserve(text.size());
            changed = true;
        }
        out.append(text.substr(copied, at - copied));
        out += moved->second;
        copied = scan;
    }
    if (changed)
        out.append(text.substr(copied));
    return changed;
}

}  // namespace corvane
