/*
 * Turns the conflicts found for a profile into the text of a yes/no question. Each conflicting
 * line becomes one entry, those of the system hosts first and then those of each profile in turn,
 * and the entries are joined under a fixed limit with a count of the rest.
 */
#include "conflicts.h"

#include "text.h"

namespace corvane {

namespace {

void append_joined(std::string& out, const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += names[i];
    }
}

std::string report_entry(std::string_view prefix, const Conflict& conflict)
{
    std::string entry(prefix);
    entry += trim(conflict.line);
    entry += " (Domain: ";
    append_joined(entry, conflict.names);
    entry += ")";
    return entry;
}

}  // namespace

std::string conflict_report(const EnableConflicts& conflicts, const ProfileList& profiles)
{
    constexpr std::size_t SHOWN = 10;
    std::vector<std::string> entries;
    for (const Conflict& conflict : conflicts.base)
        entries.push_back(report_entry("Local Hosts: ", conflict));
    for (const ProfileConflicts& group : conflicts.profiles) {
        std::string prefix = "Profile [";
        // An index outside the list leaves the name empty, giving "Profile []: ", instead of
        // reading past the end.
        if (group.profile_index < profiles.size())
            prefix += profile_name(profiles[group.profile_index]);
        prefix += "]: ";
        for (const Conflict& conflict : group.conflicts)
            entries.push_back(report_entry(prefix, conflict));
    }

    std::string message = "发生冲突！新配置中的域名已存在于当前生效的 Hosts 中：\n\n";
    for (std::size_t i = 0; i < entries.size() && i < SHOWN; ++i) {
        if (i > 0)
            message += '\n';
        message += entries[i];
    }
    // All entries were built, though ten at most are shown, because the rest is counted from them:
    // 13 entries show 10 and report 3 more.
    if (entries.size() > SHOWN)
        message += "\n... 以及其他 " + std::to_string(entries.size() - SHOWN) + " 项。";
    message += "\n\n请选择操作：\n\n点击 [是] 覆盖并自动注释原有冲突条目\n点击 [否] 取消勾选并返回修改";
    return message;
}

}  // namespace corvane
