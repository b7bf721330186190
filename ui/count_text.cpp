// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/count_text.h"

#include <QLocale>
#include <QRegularExpression>

namespace corvane::ui {

QString grouped_number(std::int64_t number)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(number));
}

QString line_count_text(std::int64_t count)
{
    return count == 1 ? QStringLiteral("1 line") : grouped_number(count) + QStringLiteral(" lines");
}

QString with_grouped_counts(const QString& text)
{
    // A whole number, not part of an address, a time or a grouped number, right before what it counts.
    static const QRegularExpression count(
        QStringLiteral(R"((?<![\d.,:/-])(\d{4,})(?= (?:host )?(?:lines?|names?)\b))"));
    QString grouped = text;
    qsizetype shift = 0;
    for (const QRegularExpressionMatch& match : count.globalMatch(text)) {
        const QString digits = grouped_number(match.captured(1).toLongLong());
        grouped.replace(match.capturedStart(1) + shift, match.capturedLength(1), digits);
        shift += digits.size() - match.capturedLength(1);
    }
    return grouped;
}

}  // namespace corvane::ui
