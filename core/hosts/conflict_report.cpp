// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/conflicts.h"

#include "core/text/text.h"

namespace corvane {

namespace {

// Turns the conflicts found for a profile into the message that asks the user whether to overwrite
// or go back. Base text conflicts come first, then those of each profile group in order. Every
// conflict adds to the total, but only the first few become entries, each with its origin, the
// trimmed line and the shared names.
void append_joined(std::string& out, const ConflictNames& names)
{
    bool first = true;
    for (std::string_view name : names) {
        if (!first)
            out += ", ";
        first = false;
        out += name;
    }
}

std::string report_entry(std::string_view prefix, const Conflict conflict)
{
    std::string entry(prefix);
    entry += trim(conflict.line());
    entry += " (Domain: ";
    append_joined(entry, conflict.names());
    entry += ")";
    return entry;
}

}  // namespace

std::string conflict_report(const EnableConflicts& conflicts, const ProfileList& profiles)
{
    constexpr std::size_t SHOWN = 10;
    // Only the first entries are written out; the rest are counted, a block list can bring thousands.
    std::vector<std::string> entries;
    std::size_t total = conflicts.base.size();
    for (std::size_t i = 0; i < conflicts.base.size() && entries.size() < SHOWN; ++i)
        entries.push_back(report_entry("Local Hosts: ", conflicts.base[i]));
    for (const ProfileConflicts& group : conflicts.profiles) {
        total += group.conflicts.size();
        // Checked after the group is counted, so that groups past the limit still reach the total.
        if (entries.size() >= SHOWN)
            continue;
        std::string prefix = "Profile [";
        // A position outside the list leaves the brackets empty.
        if (group.profile_index < profiles.size())
            prefix += profile_name(profiles[group.profile_index]);
        prefix += "]: ";
        for (std::size_t i = 0; i < group.conflicts.size() && entries.size() < SHOWN; ++i)
            entries.push_back(report_entry(prefix, group.conflicts[i]));
    }

    std::string message = "发生冲突！新配置中的域名已存在于当前生效的 Hosts 中：\n\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            message += '\n';
        message += entries[i];
    }
    // With 7 base conflicts and 8 in one profile, 10 entries are shown and this line reports the
    // other 5.
    if (total > SHOWN)
        message += "\n... 以及其他 " + std::to_string(total - SHOWN) + " 项。";
    message += "\n\n请选择操作：\n\n点击 [是] 覆盖并自动注释原有冲突条目\n点击 [否] 取消勾选并返回修改";
    return message;
}

}  // namespace corvane
