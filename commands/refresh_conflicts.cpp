// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/refresh_conflicts.h"

#include "commands/qt_text.h"
#include "core/hosts/conflicts.h"

#include <QStringList>

namespace corvane::commands {

using ui::to_qstring;

namespace {

// Compares a profile's conflicts before and after a refresh and puts the difference into words.
// conflicts_in_force() gathers each shared name with the places that also map it, and a count of
// lines. From two such results, the names feed new_conflicts_note() and the counts feed
// more_conflicts_line(); both return empty text when there is nothing new to tell.
constexpr int NAMES_SHOWN = 5;
constexpr const char* LOCAL_HOSTS = "Local Hosts";

void note_names(SharedNames& shared, const Conflicts& conflicts, const std::string& place)
{
    for (const Conflict conflict : conflicts)
        for (const std::string_view name : conflict.names())
            shared[std::string(name)].insert(place);
}

}  // namespace

ConflictsInForce conflicts_in_force(const AppState& state, std::size_t profile_index)
{
    ConflictsInForce found;
    const EnableConflicts conflicts = state.enable_conflicts(profile_index);
    note_names(found.names, conflicts.base, LOCAL_HOSTS);
    // Counts conflicts, not names: one conflict with two names adds 1 here and up to two entries
    // to the names.
    found.lines = conflicts.base.size();
    for (const ProfileConflicts& other : conflicts.profiles) {
        note_names(found.names, other.conflicts, std::string(display_name(state.profiles.at(other.profile_index))));
        found.lines += other.conflicts.size();
    }
    return found;
}

QString new_conflicts_note(const QString& profile_name, const SharedNames& before, const SharedNames& after)
{
    QStringList names;
    std::set<std::string> places;
    for (const auto& [name, where] : after) {
        const auto earlier = before.find(name);
        // A known name is news again when a further place maps it. If it was in Local Hosts before
        // and is now in Local Hosts and Work, the note gives the name with Work alone.
        bool is_new = earlier == before.end();
        for (const std::string& place : where) {
            if (earlier == before.end() || earlier->second.count(place) == 0) {
                places.insert(place);
                is_new = true;
            }
        }
        if (is_new)
            names << to_qstring(name);
    }
    if (names.isEmpty())
        return {};
    QStringList place_list;
    for (const std::string& place : places)
        place_list << to_qstring(place);
    QString shown = names.mid(0, NAMES_SHOWN).join(QStringLiteral(", "));
    // Seven names show as five and " and 2 more".
    if (names.size() > NAMES_SHOWN)
        shown += QStringLiteral(" and %1 more").arg(names.size() - NAMES_SHOWN);
    // One arg() call fills all the markers in a single pass, so a profile name containing "%2" is
    // left as it is.
    return QStringLiteral("The refresh of %1 brought new conflicts with %2 (%3); nothing was switched off. Switch %1 "
                          "off and on again to settle them.")
        .arg(profile_name, place_list.join(QStringLiteral(", ")), shown);
}

std::string more_conflicts_line(std::size_t lines_before, std::size_t lines_after)
{
    // Must come before the subtraction, which is unsigned: 3 lines before and 1 after would wrap
    // to a huge number.
    if (lines_after <= lines_before)
        return {};
    const std::size_t more = lines_after - lines_before;
    return "  it now maps names that " + std::to_string(more) + " more line" + (more == 1 ? "" : "s") +
           " in force map too\n";
}

}  // namespace corvane::commands
