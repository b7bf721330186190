/*
 * Finds the lines already in force that name a host which a new text names too. The names of the
 * new text go into a hash set, then each existing line is split into names and looked up there,
 * both in batches. On top of that, one profile is compared with the system hosts and with every
 * other checked profile of a different id.
 */
#include "conflicts.h"

#include "constants.h"
#include "name_set.h"
#include "text.h"
#include "text_scan.h"

#include <algorithm>

namespace corvane {

namespace {

bool is_switched_off(std::string_view line)
{
    // Trimmed first, so an indented marker counts too. A line shorter than the marker yields a
    // shorter piece and simply compares unequal.
    return trim(line).substr(0, DISABLE_MARKER_PREFIX.size()) == DISABLE_MARKER_PREFIX;
}

}  // namespace

// The names are views into the given line and hold only as long as its text does.
std::vector<std::string_view> extract_hostnames(std::string_view line)
{
    std::vector<std::string_view> names;
    text_scan::for_each_hostname(line, [&](std::string_view name) { names.push_back(name); });
    return names;
}

Conflicts get_conflicts(std::string_view new_content, const std::vector<std::string_view>& existing_lines)
{
    // Names are hashed a batch ahead of their probes, so the table's memory loads overlap.
    constexpr std::size_t BATCH = 32;
    struct Name {
        std::string_view text;
        std::size_t hash = 0;
    };
    // Batches are cut only between lines, so one can run past 32 names; the doubled reserve leaves
    // room for that.
    std::vector<Name> batch;
    batch.reserve(BATCH * 2);

    // Most lines name one host: the line count is a good first size for the set.
    NameSet wanted(static_cast<std::size_t>(std::count(new_content.begin(), new_content.end(), '\n')) + 1);
    // Two passes on purpose: the first asks for the memory of every name in the batch, the second
    // uses it. Merged into one loop, each insert would wait for its own load.
    const auto insert_batch = [&] {
        for (const Name& name : batch)
            wanted.prefetch(name.hash);
        for (const Name& name : batch)
            wanted.insert(name.text, name.hash);
        batch.clear();
    };
    text_scan::for_each_line(new_content, [&](std::string_view line) {
        text_scan::for_each_hostname(line, [&](std::string_view name) {
            batch.push_back({name, NameSet::hash_of(name)});
        });
        if (batch.size() >= BATCH)
            insert_batch();
    });
    // Puts in the last names, fewer than a full batch, which the loop left behind.
    insert_batch();

    Conflicts::Builder conflicts(existing_lines);
    if (wanted.empty())
        return conflicts.finish();

    struct LineNames {
        std::size_t index = 0;
        // Positions rather than pointers, since batch may move its storage as it grows. With 5
        // names already waiting, a line of 2 names gets first 5 and end 7.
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
            if (!shared.empty())
                conflicts.add(line.index, shared);
        }
        // Both are emptied together, because the ranges in lines mean nothing without the batch
        // they point into.
        lines.clear();
        batch.clear();
    };
    for (std::size_t index = 0; index < existing_lines.size(); ++index) {
        const std::string_view line = existing_lines[index];
        // A line that is switched off is not in force, so its names cannot clash.
        if (is_switched_off(line))
            continue;
        const std::size_t first = batch.size();
        text_scan::for_each_hostname(line, [&](std::string_view name) {
            batch.push_back({name, NameSet::hash_of(name)});
        });
        if (batch.size() == first)
            continue;
        lines.push_back({index, first, batch.size()});
        // Either limit ends a batch: many lines of one name, or a few lines with many. The line
        // just added is complete, so its range never spans two batches.
        if (lines.size() >= BATCH || batch.size() >= BATCH)
            search_batch();
    }
    search_batch();
    return conflicts.finish();
}

EnableConflicts find_enable_conflicts(std::string_view base_system_hosts, const ProfileList& profiles,
                                      std::size_t enabling_index)
{
    EnableConflicts found;
    // An index outside the list gives an empty result, the same as a profile without conflicts.
    if (enabling_index >= profiles.size())
        return found;
    const Profile& enabling = profiles[enabling_index];
    const std::string_view content = profile_content(enabling);
    const std::string_view id = profile_id(enabling);

    found.base = get_conflicts(content, split_lines(base_system_hosts));
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const Profile& other = profiles[i];
        // An entry with the same id counts as the profile itself, even at another position. The
        // profile being enabled need not be checked yet.
        if (i == enabling_index || profile_id(other) == id || !profile_checked(other))
            continue;
        Conflicts conflicts = get_conflicts(content, split_lines(profile_content(other)));
        if (!conflicts.empty())
            found.profiles.push_back(ProfileConflicts{i, std::move(conflicts)});
    }
    return found;
}

}  // namespace corvane
