// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/hosts_comparison.h"

#include <QString>

namespace corvane::ui {

// The comparison as the History view shows it: the user's own lines, then the managed block, each
// under its own heading; only the lines that differ, with two lines of context around them. Rows
// begin with "+ " (only in the newer text), "- " (only in the older), "~ " (changed: the older
// line) followed by "→ " (the newer line), or two spaces (context). A carriage return shows as "\r".
// The legend of those marks is diff_legend(), shown apart so that it can wrap.
QString diff_text(const history::HostsComparison& comparison);

// "From <older> to <newer>:  - only in <older>, …"
QString diff_legend(const QString& older, const QString& newer);

// "3 changed, 1 added, 2 removed", or "no difference".
QString diff_counts(const history::DiffSection& section);

}  // namespace corvane::ui
