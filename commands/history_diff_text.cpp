// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/history_diff_text.h"

#include "commands/qt_text.h"

#include <QStringList>

namespace corvane::ui {

namespace {

using history::DiffRow;
using history::DiffSection;

// Turns a comparison of two hosts texts into plain text for display. diff_text() runs
// append_section() once for the user's own lines and once for the managed block; each run marks
// the rows near a difference, then writes the marked ones with their prefixes. Row and line
// numbers count from zero inside and from one on screen.
constexpr std::size_t CONTEXT = 2;
// A diff of two unrelated block lists would be a copy of both; past this the rest is counted only.
constexpr int MAX_SHOWN_ROWS = 5000;

QString shown_line(std::string_view line)
{
    // A carriage return would vanish on screen, and with it the only difference a line may have.
    QString text = to_qstring(line);
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

void append_section(QString& out, const DiffSection& section, const QString& heading)
{
    out += QStringLiteral("══ %1: %2 ══\n").arg(heading, diff_counts(section));
    // The heading is already out, so an equal section still shows as one line saying "no
    // difference".
    if (!section.differs())
        return;
    const std::vector<DiffRow>& rows = section.rows;
    std::vector<bool> shown(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == DiffRow::Kind::same)
            continue;
        // The index is unsigned, so the start is clamped before subtracting. With two rows of
        // context, a difference at row 5 marks rows 3 to 7 and one at row 1 starts at row 0.
        // Differences at rows 5 and 8 overlap and give one run, 3 to 10.
        const std::size_t from = i >= CONTEXT ? i - CONTEXT : 0;
        const std::size_t to = std::min(rows.size(), i + CONTEXT + 1);
        for (std::size_t j = from; j < to; ++j)
            shown[j] = true;
    }
    int written = 0;
    // Starts as true so that the first row written gets a line header, even when it is row 0.
    bool gap = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!shown[i]) {
            gap = true;
            continue;
        }
        // Checked only at a row due to be shown, so the notice never appears when nothing is left
        // out. Context rows count too, a changed row counts once though it prints two lines, and
        // each section has its own limit.
        if (written >= MAX_SHOWN_ROWS) {
            out += QStringLiteral("⋯ (more differences not shown)\n");
            return;
        }
        const DiffRow& row = rows[i];
        if (gap) {
            // A row with no line in the newer text falls back to its number in the older one, so
            // headers can mix the two numberings.
            const std::size_t line = row.new_line != DiffRow::NONE ? row.new_line : row.old_line;
            out += QStringLiteral("@@ line %1 @@\n").arg(line + 1);
            gap = false;
        }
        switch (row.kind) {
        case DiffRow::Kind::same:
            out += QStringLiteral("  ") + shown_line(section.new_lines[row.new_line]);
            break;
        case DiffRow::Kind::added:
            out += QStringLiteral("+ ") + shown_line(section.new_lines[row.new_line]);
            break;
        case DiffRow::Kind::removed:
            out += QStringLiteral("- ") + shown_line(section.old_lines[row.old_line]);
            break;
        case DiffRow::Kind::changed:
            out += QStringLiteral("~ ") + shown_line(section.old_lines[row.old_line]) + QStringLiteral("\n→ ") +
                   shown_line(section.new_lines[row.new_line]);
            break;
        }
        out += QLatin1Char('\n');
        ++written;
    }
}

}  // namespace

QString diff_counts(const DiffSection& section)
{
    if (!section.differs())
        return QStringLiteral("no difference");
    QStringList parts;
    // Kinds with a zero count are left out: 3 changed, 0 added and 2 removed give "3 changed, 2
    // removed".
    if (section.changed != 0)
        parts << QStringLiteral("%1 changed").arg(section.changed);
    if (section.added != 0)
        parts << QStringLiteral("%1 added").arg(section.added);
    if (section.removed != 0)
        parts << QStringLiteral("%1 removed").arg(section.removed);
    return parts.join(QStringLiteral(", "));
}

QString diff_legend(const QString& older, const QString& newer)
{
    // Both names go in through one arg() call, which replaces all markers in a single pass;
    // chained calls would also replace a "%2" inside the first name.
    return QStringLiteral("From %1 to %2:  - only in %1,  + only in %2,  ~ changed (→ the line in %2)")
        .arg(older, newer);
}

QString diff_text(const history::HostsComparison& comparison)
{
    QString out;
    append_section(out, comparison.own_lines, QStringLiteral("Your own lines"));
    out += QLatin1Char('\n');
    append_section(out, comparison.managed_block, QStringLiteral("Managed block"));
    return out;
}

}  // namespace corvane::ui
