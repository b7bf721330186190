// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/history_restore.h"

#include "core/base/constants.h"
#include "core/history/hosts_comparison.h"
#include "core/hosts/hosts_document.h"
#include "core/text/text.h"

#include <map>

namespace corvane::history {

namespace {

// Goes back to a kept version in three steps: plan_restore works out the base text and the
// profiles without changing anything, apply_restore puts the plan into an AppState, and
// restored_hosts_text gives the text to write. The order matters, since the text of a version
// other than the original is composed from the state that apply_restore changed. Profiles are
// matched by name and counted, because several may share one.
constexpr std::string_view HEADER_START = "# [Profile: ";

// The names in the headers of the text's managed block. A header follows the notice or a
// profile's closing "#" line, as the block is composed.
std::vector<std::string> block_profile_names(std::string_view text)
{
    std::vector<std::string> names;
    bool inside = false;
    bool header_may_follow = false;
    for (std::string_view line : text_lines(text)) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view trimmed = trim(line);
        if (!inside) {
            inside = trimmed == BEGIN_MARKER;
            header_may_follow = inside;
            continue;
        }
        if (trimmed == END_MARKER)
            break;
        // "# [Profile: work]" is 17 characters and its start 12, so 17 - 12 - 1 leaves the 4 of
        // "work". The length test asks for at least one character of name: "# [Profile: ]", 13
        // long, is not a header.
        if (header_may_follow && line.size() > HEADER_START.size() + 1 &&
            line.substr(0, HEADER_START.size()) == HEADER_START && line.back() == ']') {
            names.emplace_back(line.substr(HEADER_START.size(), line.size() - HEADER_START.size() - 1));
            header_may_follow = false;
            continue;
        }
        header_may_follow = line == MANAGED_BLOCK_NOTICE || line == "#";
    }
    return names;
}

}  // namespace

RestorePlan plan_restore(std::string_view version_text, bool original, const ProfileList& profiles)
{
    RestorePlan plan;
    plan.base = base_from_editor_text(normalize_line_ends(version_text));
    if (original) {
        plan.exact_text = std::string(version_text);
        // enabled_names stays empty, so applying the plan of an original switches every profile
        // off.
        return plan;
    }
    plan.enabled_names = block_profile_names(version_text);
    std::map<std::string, std::size_t> available;
    for (const Profile& profile : profiles)
        ++available[std::string(profile_name(profile))];
    for (const std::string& name : plan.enabled_names) {
        // Each name uses up one profile: with "work" twice in the block and one profile of that
        // name, the first takes the count from 1 to 0 and the second goes to missing.
        auto found = available.find(name);
        if (found == available.end() || found->second == 0)
            plan.missing.push_back(name);
        else
            --found->second;
    }
    return plan;
}

void apply_restore(AppState& state, const RestorePlan& plan)
{
    std::map<std::string, std::size_t> wanted;
    for (const std::string& name : plan.enabled_names)
        ++wanted[name];
    for (Profile& profile : state.profiles) {
        // With two profiles named "work" and one in the block, the first is switched on and takes
        // the count to 0, so the second is switched off.
        auto found = wanted.find(std::string(profile_name(profile)));
        const bool on = found != wanted.end() && found->second > 0;
        if (on)
            --found->second;
        if (profile_checked(profile) != on)
            set_profile_checked(profile, on);
    }
    state.base_system_hosts = plan.base;
    // The base is now the version's own, not the error line of a file that could not be read.
    state.hosts_file_read = true;
    state.hosts_read_error.clear();
}

std::string restored_hosts_text(const AppState& state, const RestorePlan& plan)
{
    return plan.exact_text ? *plan.exact_text : state.compose();
}

std::string restore_cause(const HistoryEntry& entry)
{
    if (entry.original)
        return "Restored " + std::string(ORIGINAL_CAUSE);
    return "Restored version " + std::to_string(entry.number);
}

}  // namespace corvane::history
