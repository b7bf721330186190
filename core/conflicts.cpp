#include "conflicts.h"

#include "text.h"
#include "text_scan.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <functional>

namespace corvane {

namespace {

constexpr std::string_view MARKER_OPENING = "# [DisabledBy:";
constexpr std::string_view MARKER_CLOSING = "] ";

// Length of the white space character at pos, or 0 when the character there is something else.
std::size_t white_space_length_at(std::string_view text, std::size_t pos)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80)
        return text_scan::is_ascii_white_space(byte) ? 1 : 0;
    const utf8::Decoded c = utf8::decode_at(text, pos);
    return (c.length != 0 && is_white_space(c.code_point)) ? c.length : 0;
}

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
            const auto byte = static_cast<unsigned char>(line[end]);
            // Printable ASCII, nearly every byte of a hosts line, is never white space.
            if ((byte > 0x20 && byte < 0x80) || white_space_length_at(line, end) == 0)
                ++end;
            else
                break;
        }
        if (!first_field)
            visit(line.substr(pos, end - pos));
        first_field = false;
        pos = end;
        while (pos < line.size()) {
            const std::size_t blank = white_space_length_at(line, pos);
            if (blank == 0)
                break;
            pos += blank;
        }
    }
}

// Open-addressing set of views. A slot packs a 32-bit fingerprint of the hash with the position of
// the name, so the table stays small (8 bytes a slot) and a probe rarely has to look at the name
// itself; with a 200,000-line block list this is what keeps the search from stalling on memory.
class NameSet final {
public:
    explicit NameSet(std::size_t expected_names)
    {
        std::size_t capacity = 64;
        while (capacity < expected_names * 2)
            capacity *= 2;
        slots_.assign(capacity, 0);
        names_.reserve(expected_names);
    }

    static std::size_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

    // Starts loading the slot where a probe for this hash begins; the table is far larger than the
    // caches, so probes issued one after another would each wait for memory.
    void prefetch(std::size_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

    void insert(std::string_view name, std::size_t hash)
    {
        if ((names_.size() + 1) * 2 > slots_.size())
            grow();
        std::size_t i = hash & (slots_.size() - 1);
        while (slots_[i] != 0) {
            if (fingerprint_of(slots_[i]) == fingerprint(hash) && names_[position_of(slots_[i])] == name)
                return;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = pack(hash, names_.size());
        names_.push_back(name);
    }

    bool contains(std::string_view name, std::size_t hash) const
    {
        std::size_t i = hash & (slots_.size() - 1);
        while (slots_[i] != 0) {
            if (fingerprint_of(slots_[i]) == fingerprint(hash) && names_[position_of(slots_[i])] == name)
                return true;
            i = (i + 1) & (slots_.size() - 1);
        }
        return false;
    }

    bool empty() const { return names_.empty(); }

private:
    static std::uint32_t fingerprint(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    static std::uint32_t fingerprint_of(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
    // Position + 1, so that 0 marks a free slot.
    static std::size_t position_of(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1; }
    static std::uint64_t pack(std::size_t hash, std::size_t position)
    {
        return (static_cast<std::uint64_t>(fingerprint(hash)) << 32) | static_cast<std::uint64_t>(position + 1);
    }

    void grow()
    {
        slots_.assign(slots_.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t position = 0; position < names_.size(); ++position) {
            const std::size_t hash = hash_of(names_[position]);
            std::size_t i = hash & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = pack(hash, position);
        }
    }

    std::vector<std::uint64_t> slots_;
    std::vector<std::string_view> names_;
};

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
    // Names are hashed a batch ahead of their probes, so the table's memory loads overlap.
    constexpr std::size_t BATCH = 32;
    struct Name {
        std::string_view text;
        std::size_t hash = 0;
    };
    std::vector<Name> batch;
    batch.reserve(BATCH * 2);

    // Most lines name one host: the line count is a good first size for the set.
    NameSet wanted(static_cast<std::size_t>(std::count(new_content.begin(), new_content.end(), '\n')) + 1);
    const auto insert_batch = [&] {
        for (const Name& name : batch)
            wanted.prefetch(name.hash);
        for (const Name& name : batch)
            wanted.insert(name.text, name.hash);
        batch.clear();
    };
    text_scan::for_each_line(new_content, [&](std::string_view line) {
        for_each_hostname(line, [&](std::string_view name) { batch.push_back({name, NameSet::hash_of(name)}); });
        if (batch.size() >= BATCH)
            insert_batch();
    });
    insert_batch();

    std::vector<Conflict> conflicts;
    if (wanted.empty())
        return conflicts;
    // Room for the worst case up front: pages that stay unused are never touched, while growing
    // would hold the old and the new array at once.
    conflicts.reserve(existing_lines.size());

    struct LineNames {
        std::size_t index = 0;
        std::size_t first = 0;  // range in batch
        std::size_t end = 0;
    };
    std::vector<LineNames> lines;
    lines.reserve(BATCH);
    std::vector<std::string_view> shared;
    const auto search_batch = [&] {
        for (const Name& name : batch)
            wanted.prefetch(name.hash);
        for (const LineNames& line : lines) {
            shared.clear();
            for (std::size_t i = line.first; i < line.end; ++i) {
                const Name& name = batch[i];
                // A line names a handful of hosts: a linear check keeps each name once without a set.
                if (wanted.contains(name.text, name.hash) &&
                    std::find(shared.begin(), shared.end(), name.text) == shared.end())
                    shared.push_back(name.text);
            }
            if (shared.empty())
                continue;
            Conflict& conflict = conflicts.emplace_back();
            conflict.index = line.index;
            conflict.line = std::string(existing_lines[line.index]);
            conflict.names.assign(shared.begin(), shared.end());
        }
        lines.clear();
        batch.clear();
    };
    for (std::size_t index = 0; index < existing_lines.size(); ++index) {
        const std::string_view line = existing_lines[index];
        if (is_switched_off(line))
            continue;
        const std::size_t first = batch.size();
        for_each_hostname(line, [&](std::string_view name) { batch.push_back({name, NameSet::hash_of(name)}); });
        if (batch.size() == first)
            continue;
        lines.push_back({index, first, batch.size()});
        if (lines.size() >= BATCH || batch.size() >= BATCH)
            search_batch();
    }
    search_batch();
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
        start = found + old_marker.size();
    }
}

}  // namespace corvane
