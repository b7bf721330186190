// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/line_check_label.h"

#include "ui/count_text.h"
#include "ui/hosts_editor.h"
#include "ui/syntax_theme.h"
#include "ui/theme.h"

namespace corvane::ui {

namespace {

// Shows the editor's error and warning counts as coloured text, and hides when both are zero. The
// constructor connects the editor's change signal to refresh() and then calls it once itself, so
// the label is right before the first signal arrives. Each refresh reads both counts anew, so no
// count is stored here that could go stale.
QString counted(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(grouped_number(std::int64_t(count)), QLatin1String(count == 1 ? one : many));
}

}  // namespace

LineCheckLabel::LineCheckLabel(HostsEditor& editor, QWidget* parent) : QLabel(parent), editor_(editor)
{
    // The style sheet's selector below matches this name; changing only one of them loses the
    // colours and padding.
    setObjectName(QStringLiteral("line_check_label"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(theme::label_font(12));
    // refresh() builds span markup, which must not show as literal text.
    setTextFormat(Qt::RichText);
    // Its own style, in the header's colours, so the window's style sheet stays as it is.
    setStyleSheet(QStringLiteral("QLabel#line_check_label { background-color: %1; color: %2; padding: 10px 15px; }")
                      .arg(QLatin1String(theme::HEADER_BACKGROUND), QLatin1String(theme::HEADER_TEXT)));
    setToolTip(QStringLiteral("What the line checks found in this text; point at a marked line to read why. "
                              "Lines with problems are saved all the same."));
    connect(&editor_, &HostsEditor::line_checks_changed, this, &LineCheckLabel::refresh);
    refresh();
}

void LineCheckLabel::refresh()
{
    const std::size_t errors = editor_.line_errors();
    const std::size_t warnings = editor_.line_warnings();
    QStringList parts;
    if (errors > 0)
        parts << QStringLiteral("<span style=\"color:%1\">%2</span>")
                     .arg(QLatin1String(theme::CHECK_ERROR), counted(errors, "error", "errors"));
    if (warnings > 0)
        parts << QStringLiteral("<span style=\"color:%1\">%2</span>")
                     .arg(QLatin1String(theme::CHECK_WARNING), counted(warnings, "warning", "warnings"));
    // Zero counts added no part, so no stray comma appears: 2 and 1 give "2 errors, 1 warning".
    setText(parts.join(QStringLiteral(", ")));
    setVisible(!parts.isEmpty());
}

}  // namespace corvane::ui
