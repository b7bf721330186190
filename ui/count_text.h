// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <cstdint>

namespace corvane::ui {

// Counts as the window prints them, in one style whatever the locale: digits grouped by thousands with
// a comma ("200,000"), so the find bar, the remote bar and the status bar agree.
QString grouped_number(std::int64_t number);
// "1 line", "200,000 lines".
QString line_count_text(std::int64_t count);
// The text with each count of lines or names in it grouped as above ("200000 host lines" becomes
// "200,000 host lines"), for reports made elsewhere; other numbers (times, ports, addresses) stay.
QString with_grouped_counts(const QString& text);

}  // namespace corvane::ui
