// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/history_store.h"
#include "core/history/hosts_comparison.h"

#include <QString>

#include <string>

namespace corvane::ui {

// One kept version as the History view asks for it.
struct VersionRequest {
    std::string history_folder;
    history::HistoryEntry entry;
    QString title;         // "Version 3"
    QString current_name;  // "the current file"
};

// The memory of one reading, kept by the view for the next: fresh memory can cost more than the
// reading itself. One reading at a time uses it.
struct VersionWorkspace {
    std::string current;  // the text the version is compared with, put here before the reading
    std::string version;
    history::HostsComparison comparison;
    history::LineDiffer differ;
    // The version's text for a document whose layout is a LineGroupLayout: lines joined into blocks
    // with U+2028 where lines_joined (a long text goes in far quicker as fewer blocks). Empty when
    // there was not memory enough.
    QString text;
    bool lines_joined = false;
};

// The version's diff against the current text, or why it cannot be shown.
struct LoadedDiff {
    QString failure;  // empty when the version was read and passed every check
    QString own_counts;
    QString block_counts;
    QString diff;
};

// Reads the version from the history (with every check the history makes) into work.version and
// compares it with work.current. Both calls touch nothing but their arguments, so they may run on a
// thread of their own; neither throws.
LoadedDiff load_diff(const VersionRequest& request, VersionWorkspace& work) noexcept;
// Lays out the text load_diff read, into work.text.
void lay_out_text(VersionWorkspace& work) noexcept;

}  // namespace corvane::ui
