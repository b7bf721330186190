// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/conflicts.h"

#include "core/base/constants.h"
#include "core/text/name_set.h"
#include "core/text/text.h"
#include "core/text/text_scan.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

bool is_switched_off(std::string_view line)
{
    // Nearly every line starts with an address: a printable first byte other than '#' settles it
    // without trimming.
    if (!line.empty()) {
        const auto first = static_cast<unsigned char>(line.front());
        if (first > 0x20 && first < 0x80 && first != '#')
            return false;
    }
    return trim(line).substr(0, DISABLE_MARKER_PREFIX.size()) == DISABLE_MARKER_PREFIX;
}

std::size_t count_line_feeds(std::string_view text)
{
    // memchr skips a line in a few wide steps; a byte-wise count is several times slower here.
    std::size_t count = 0;
    if (text.empty())
        return count;
    const char* at = text.data();
    const char* const end = at + text.size();
    while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr) {
        ++count;
        ++at;
    }
    return count;
}

}  // namespace

std::vector<std::string_view> extract_hostnames(std::string_view line)
{
    std::vector<std::string_view> names;
    text_scan::for_each_hostname(line, [&](std::string_view name) { names.push_back(name); });
    return names;
}

namespace {

// Names are hashed a batch ahead of their probes, so the table's memory loads overlap.
constexpr std::size_t BATCH = 32;

struct HashedName {
    std::string_view text;
    std::size_t hash = 0;
};

NameSet names_of_content(std::string_view content)
{
    std::vector<HashedName> batch;
    batch.reserve(BATCH * 2);
    // Most lines name one host: the line count is a good first size for the set.
    NameSet names(count_line_feeds(content) + 1);
    const auto insert_batch = [&] {
        for (const HashedName& name : batch)
            names.prefetch(name.hash);
        for (const HashedName& name : batch)
            names.insert(name.text, name.hash);
        batch.clear();
    };
    text_scan::for_each_line(content, [&](std::string_view line) {
        text_scan::for_each_hostname(line, [&](std::string_view name) {
            batch.push_back({name, NameSet::hash_of(name)});
        });
        if (batch.size() >= BATCH)
            insert_batch();
    });
    insert_batch();
    return names;
}

std::size_t text_bytes(const std::vector<std::string_view>& lines)
{
    std::size_t bytes = 0;
    for (const std::string_view line : lines)
        bytes += line.size() + 1;
    return bytes;
}

// The names of `content` that a searched line names too, or all of them: the search below asks the
// table only about names of the searched lines, so both give the same conflicts. A block list
// switched on beside a few short texts tables those texts' names and only looks its own up, which
// is several times faster than tabling its 200,000 names; the other way round, its names are tabled.
NameSet wanted_names(std::string_view content, const std::vector<const std::vector<std::string_view>*>& searched)
{
    std::size_t searched_bytes = 0;
    for (const std::vector<std::string_view>* lines : searched)
        searched_bytes += text_bytes(*lines);
    if (content.size() <= 4 * searched_bytes)
        return names_of_content(content);

    NameSet in_force(searched_bytes / 16 + 1);
    for (const std::vector<std::string_view>* lines : searched) {
        for (const std::string_view line : *lines) {
            if (is_switched_off(line))
                continue;
            text_scan::for_each_hostname(
                line, [&](std::string_view name) { in_force.insert(name, NameSet::hash_of(name)); });
        }
    }
    NameSet shared(16);
    if (in_force.empty())
        return shared;
    text_scan::for_each_line(content, [&](std::string_view line) {
        text_scan::for_each_hostname(line, [&](std::string_view name) {
            const std::size_t hash = NameSet::hash_of(name);
            if (in_force.contains(name, hash))
                shared.insert(name, hash);
        });
    });
    return shared;
}

void collect_conflicts(const NameSet& wanted, const std::vector<std::string_view>& existing_lines,
                       Conflicts::Builder& conflicts)
{
    struct LineNames {
        std::size_t index = 0;
        std::size_t first = 0;  // range in batch
        std::size_t end = 0;
    };
    std::vector<HashedName> batch;
    batch.reserve(BATCH * 2);
    std::vector<LineNames> lines;
    lines.reserve(BATCH);
    std::vector<std::string_view> shared;
    const auto search_batch = [&] {
        for (const HashedName& name : batch)
            wanted.prefetch(name.hash);
        for (const LineNames& line : lines) {
            shared.clear();
            for (std::size_t i = line.first; i < line.end; ++i) {
                const HashedName& name = batch[i];
                // A line names a handful of hosts: a linear check keeps each name once without a set.
                if (wanted.contains(name.text, name.hash) &&
                    std::find(shared.begin(), shared.end(), name.text) == shared.end())
                    shared.push_back(name.text);
            }
            if (!shared.empty())
                conflicts.add(line.index, shared);
        }
        lines.clear();
        batch.clear();
    };
    for (std::size_t index = 0; index < existing_lines.size(); ++index) {
        const std::string_view line = existing_lines[index];
        if (is_switched_off(line))
            continue;
        const std::size_t first = batch.size();
        text_scan::for_each_hostname(line, [&](std::string_view name) {
            batch.push_back({name, NameSet::hash_of(name)});
        });
        if (batch.size() == first)
            continue;
        lines.push_back({index, first, batch.size()});
        if (lines.size() >= BATCH || batch.size() >= BATCH)
            search_batch();
    }
    search_batch();
}

}  // namespace

Conflicts get_conflicts(std::string_view new_content, const std::vector<std::string_view>& existing_lines)
{
    Conflicts::Builder conflicts(existing_lines);
    {
        const NameSet wanted = wanted_names(new_content, {&existing_lines});
        if (!wanted.empty())
            collect_conflicts(wanted, existing_lines, conflicts);
    }  // the table is gone before the lines are copied, so the two never add up
    return conflicts.finish();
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

    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const Profile& other = profiles[i];
        if (i != enabling_index && profile_id(other) != id && profile_checked(other))
            others.push_back(i);
    }
    // Every searched text is split before any builder refers to its lines, so none of them moves.
    const std::vector<std::string_view> base_lines = split_lines(base_system_hosts);
    std::vector<std::vector<std::string_view>> other_lines;
    other_lines.reserve(others.size());
    for (const std::size_t i : others)
        other_lines.push_back(split_lines(profile_content(profiles[i])));

    Conflicts::Builder base_conflicts(base_lines);
    std::vector<Conflicts::Builder> other_conflicts;
    other_conflicts.reserve(others.size());
    for (const std::vector<std::string_view>& lines : other_lines)
        other_conflicts.emplace_back(lines);
    {
        // One name table for every text searched.
        std::vector<const std::vector<std::string_view>*> searched{&base_lines};
        for (const std::vector<std::string_view>& lines : other_lines)
            searched.push_back(&lines);
        const NameSet wanted = wanted_names(content, searched);
        if (!wanted.empty()) {
            collect_conflicts(wanted, base_lines, base_conflicts);
            for (std::size_t k = 0; k < others.size(); ++k)
                collect_conflicts(wanted, other_lines[k], other_conflicts[k]);
        }
    }  // as in get_conflicts, the table is gone before the lines are copied

    found.base = base_conflicts.finish();
    for (std::size_t k = 0; k < others.size(); ++k) {
        Conflicts conflicts = other_conflicts[k].finish();
        if (!conflicts.empty())
            found.profiles.push_back(ProfileConflicts{others[k], std::move(conflicts)});
    }
    return found;
}

}  // namespace corvane
