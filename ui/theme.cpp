// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/theme.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace corvane::ui::theme {

namespace {

// Supplies the fonts and the window style sheet, and applies the state of single widgets at run
// time. The style sheet carries a rule for each rowState value, and apply_row_state() only sets
// that property and repolishes, so the colours of a row live in the sheet alone. The focus mark is
// separate from both: it is painted by hand, over whatever the sheet drew.
QFont font_or_fallback(const QString& family, QFontDatabase::SystemFont fallback, int point_size)
{
    // The family is looked up first because QFont accepts an unknown name and would quietly
    // substitute some other font, perhaps not a fixed-width one for the editor.
    QFont font = QFontDatabase::families().contains(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
    // Set on both branches, since a system font comes with a size of its own.
    font.setPointSize(point_size);
    return font;
}

}  // namespace

QFont label_font(int point_size, bool bold)
{
    QFont font = font_or_fallback(QStringLiteral("San Francisco"), QFontDatabase::GeneralFont, point_size);
    font.setBold(bold);
    return font;
}

QFont editor_font(int point_size)
{
    return font_or_fallback(QStringLiteral("Menlo"), QFontDatabase::FixedFont, point_size);
}

// Each arg() call fills the lowest-numbered markers still left: the first call takes %1 to %9, the
// second %10 to %14. The arguments must therefore stay in marker order; a colour added in the
// middle shifts every one after it.
QString window_style_sheet()
{
    // Selectors name single widgets, so nothing cascades into the New Host Profile button, which keeps
    // the platform's look. A check box's background also becomes its indicator's base, so its mark is
    // drawn in the light text colour to stay visible.
    return QStringLiteral(R"(
QSplitter#paned, QSplitter#paned::handle { background-color: %1; }
QFrame#sidebar_frame, QWidget#button_area, QScrollArea#profile_list_container,
QWidget#scrollable_frame, QWidget#profile_list_viewport { background-color: %2; border: none; }
QLabel#sys_hosts_lbl { padding: 12px 0px; }
QLabel#section_title { background-color: %2; color: %7; padding: 0px 10px; }
QFrame#editor_frame { background-color: %1; }
QLabel#editor_header { background-color: %8; color: %9; padding: 10px 15px; }
QPlainTextEdit#text { background-color: %1; color: %10; border: none; }
QLabel#status { background-color: %11; color: %12; padding: 6px 15px; }
QFrame[rowState="rest"], QLabel[rowState="rest"], QCheckBox[rowState="rest"] { background-color: %2; }
QFrame[rowState="hover"], QLabel[rowState="hover"], QCheckBox[rowState="hover"] { background-color: %3; }
QFrame[rowState="selected"], QLabel[rowState="selected"], QCheckBox[rowState="selected"] { background-color: %4; }
QLabel[rowState="rest"], QLabel[rowState="hover"] { color: %5; }
QCheckBox[rowState] { color: %5; }
QLabel[rowState="selected"] { color: %6; }
QScrollBar#profile_list_scroll_bar { background-color: %2; width: 10px; margin: 0px; border: none; }
QScrollBar#profile_list_scroll_bar::handle { background-color: %13; min-height: 24px; }
QScrollBar#profile_list_scroll_bar::handle:hover,
QScrollBar#profile_list_scroll_bar::handle:pressed { background-color: %14; }
QScrollBar#profile_list_scroll_bar::add-line,
QScrollBar#profile_list_scroll_bar::sub-line { height: 0px; border: none; background: none; }
QScrollBar#profile_list_scroll_bar::add-page,
QScrollBar#profile_list_scroll_bar::sub-page { background: none; }
)")
        .arg(PANE_BACKGROUND, SIDEBAR_BACKGROUND, HOVER_BACKGROUND, SELECTED_BACKGROUND, ITEM_TEXT, SELECTED_TEXT,
             SECTION_TITLE_TEXT, HEADER_BACKGROUND, HEADER_TEXT)
        .arg(EDITOR_TEXT, STATUS_BACKGROUND, STATUS_TEXT, SCROLL_HANDLE, SCROLL_HANDLE_ACTIVE);
}

}  // namespace corvane::ui::theme

namespace corvane::ui {

void apply_row_state(QWidget& widget, RowState state)
{
    // Indexed by the value of RowState, so the order must match the enum: selected is 2 and gives
    // "selected".
    static const char* const names[] = {"rest", "hover", "selected"};
    const char* name = names[static_cast<int>(state)];
    // Skips the costly repolish when nothing changes. A widget without the property yields an
    // empty array, which equals none of the names, so the first call goes through.
    if (widget.property("rowState").toByteArray() == name)
        return;
    // Must come before the repolish, which is when the selectors read the property.
    widget.setProperty("rowState", QByteArray(name));
    // Property selectors are evaluated at polish time only.
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
}

// Call it from the widget's paintEvent(), where QPainter may draw on a widget, and after the
// widget's own painting, which would otherwise cover the mark.
void paint_focus_mark(QWidget& widget)
{
    if (!widget.hasFocus())
        return;
    QPainter painter(&widget);
    painter.setPen(QColor(QString::fromLatin1(theme::FOCUS_MARK)));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size. For a 100 by 30
    // widget the rectangle is 99 by 29, so the right and bottom edges land on the last column, 99,
    // and the last row, 29, instead of being clipped.
    painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
}

}  // namespace corvane::ui
