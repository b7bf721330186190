#include "conflicts.h"

#include "text.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace corvane {

namespace {

constexpr std::string_view MARKER_OPENING = "# [DisabledBy:";
constexpr std::string_view MARKER_CLOSING = "] ";

// Calls visit(name) for every host name of the line, without copying anything.
template <typename Visit>
void for_each_hostname(std::string_view line, Visit&& visit)
{
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos)
        line = line.substr(0, hash);
    line = trim(line);

    bool first_field = true;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // After trimming, a field ends at the next white space character and the next one starts
        // after the run of white space that follows.
        std::size_t end = pos;
        while (end < line.size()) {
            const utf8::Decoded c = utf8::decode_at(line, end);
            if (c.length != 0 && is_white_space(c.code_point))
                break;
            end += c.length == 0 ? 1 : c.length;
        }
        if (!first_field)
            visit(line.substr(pos, end - pos));
        first_field = false;
        pos = end;
        while (pos < line.size()) {
            const utf8::Decoded c = utf8::decode_at(line, pos);
            if (c.length == 0 || !is_white_space(c.code_point))
                break;
            pos += c.length;
        }
    }
}

template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit)
{
    std::size_t start = 0;
    while (true) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        if (found == nullptr) {
            visit(text.substr(start));
            return;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

bool is_switched_off(std::string_view line)
{
    return trim(line).substr(0, MARKER_OPENING.size()) == MARKER_OPENING;
}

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

std::vector<std::string_view> extract_hostnames(std::string_view line)
{
    std::vector<std::string_view> names;
    for_each_hostname(line, [&](std::string_view name) { names.push_back(name); });
    return names;
}

std::vector<Conflict> get_conflicts(std::string_view new_content, const std::vector<std::string_view>& existing_lines)
{
    std::unordered_set<std::string_view> wanted;
    for_each_line(new_content, [&](std::string_view line) {
        for_each_hostname(line, [&](std::string_view name) { wanted.insert(name); });
    });
    std::vector<Conflict> conflicts;
    if (wanted.empty())
        return conflicts;

    std::vector<std::string_view> shared;
    for (std::size_t index = 0; index < existing_lines.size(); ++index) {
        const std::string_view line = existing_lines[index];
        if (is_switched_off(line))
            continue;
        shared.clear();
        for_each_hostname(line, [&](std::string_view name) {
            // A line names a handful of hosts: a linear check keeps each name once without a set.
            if (wanted.count(name) != 0 && std::find(shared.begin(), shared.end(), name) == shared.end())
                shared.push_back(name);
        });
        if (shared.empty())
            continue;
        Conflict& conflict = conflicts.emplace_back();
        conflict.index = index;
        conflict.line = std::string(line);
        conflict.names.assign(shared.begin(), shared.end());
    }
    return conflicts;
}

std::string disable_marker(std::string_view profile_name)
{
    std::string marker(MARKER_OPENING);
    marker += profile_name;
    marker += MARKER_CLOSING;
    return marker;
}

EnableConflicts find_enable_conflicts(std::string_view base_system_hosts, const ProfileList& profiles,
                                      std::size_t enabling_index)
{
    EnableConflicts found;
    if (enabling_index >= profiles.size())
        return found;
    const Profile& enabling = profiles[enabling_index];
    const std::string_view content = profile_content(enabling);
    const std::string_view id = profile_id(enabling);

    found.base = get_conflicts(content, split_lines(base_system_hosts));
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const Profile& other = profiles[i];
        if (i == enabling_index || profile_id(other) == id || !profile_checked(other))
            continue;
        std::vector<Conflict> conflicts = get_conflicts(content, split_lines(profile_content(other)));
        if (!conflicts.empty())
            found.profiles.push_back(ProfileConflicts{i, std::move(conflicts)});
    }
    return found;
}

std::string conflict_report(const EnableConflicts& conflicts, const ProfileList& profiles)
{
    constexpr std::size_t SHOWN = 10;
    std::vector<std::string> entries;
    for (const Conflict& conflict : conflicts.base)
        entries.push_back(report_entry("Local Hosts: ", conflict));
    for (const ProfileConflicts& group : conflicts.profiles) {
        std::string prefix = "Profile [";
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
    if (entries.size() > SHOWN)
        message += "\n... 以及其他 " + std::to_string(entries.size() - SHOWN) + " 项。";
    message += "\n\n请选择操作：\n\n点击 [是] 覆盖并自动注释原有冲突条目\n点击 [否] 取消勾选并返回修改";
    return message;
}

std::string apply_markers(std::string_view text, std::string_view profile_name, const std::vector<Conflict>& conflicts)
{
    std::vector<std::string_view> lines = split_lines(text);
    std::vector<bool> marked(lines.size(), false);
    std::size_t count = 0;
    for (const Conflict& conflict : conflicts) {
        if (conflict.index < lines.size() && !marked[conflict.index]) {
            marked[conflict.index] = true;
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
    for_each_line(text, [&](std::string_view line) {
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
        start = found + old_marker.size();
    }
}

}  // namespace corvane
