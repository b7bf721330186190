// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace corvane::ui::theme {

inline constexpr const char* PANE_BACKGROUND = "#1E1E1E";  // split pane, editor pane, editor text
inline constexpr const char* SIDEBAR_BACKGROUND = "#252526";
inline constexpr const char* HOVER_BACKGROUND = "#2A2D2E";
inline constexpr const char* SELECTED_BACKGROUND = "#37373D";
inline constexpr const char* ITEM_TEXT = "#CCCCCC";
inline constexpr const char* SELECTED_TEXT = "white";
inline constexpr const char* SECTION_TITLE_TEXT = "#858585";
inline constexpr const char* HEADER_BACKGROUND = "#333333";
inline constexpr const char* HEADER_TEXT = "#E0E0E0";
inline constexpr const char* EDITOR_TEXT = "#D4D4D4";
inline constexpr const char* EDITOR_CURSOR = "white";
// Lines shown but not editable in that view (the managed block in the whole hosts file).
inline constexpr const char* LOCKED_TEXT = "#8A8A8A";
inline constexpr const char* LOCKED_BACKGROUND = "#252526";
inline constexpr const char* STATUS_BACKGROUND = "#007FD4";
inline constexpr const char* STATUS_TEXT = "white";
// The outline of a profile row's check box, light enough to stand out on the sidebar's background.
inline constexpr const char* CHECK_BOX_OUTLINE = "#A0A0A0";
// The list's scroll bar: its groove is the sidebar, its handle a shade lighter.
inline constexpr const char* SCROLL_HANDLE = "#4F4F4F";
inline constexpr const char* SCROLL_HANDLE_ACTIVE = "#6B6B6B";
// The outline around the list item that has the keyboard focus.
inline constexpr const char* FOCUS_MARK = "#007FD4";

// "San Francisco" where installed, else the system's user-interface font, at the given point size.
QFont label_font(int point_size, bool bold = false);
// "Menlo" where installed, else the system's fixed-width font.
QFont editor_font(int point_size);

// The style sheet of the whole window: every colour, padding and margin of the widgets named by
// objectName, and the three states of the profile rows (the "rowState" property).
QString window_style_sheet();

}  // namespace corvane::ui::theme

namespace corvane::ui {

// The three looks of the Local Hosts entry and of a profile row.
enum class RowState { rest, hover, selected };

// Switches the widget to the look of that state (through the window style sheet).
void apply_row_state(QWidget& widget, RowState state);

// Draws the keyboard focus mark, a 1-pixel outline inside the widget's edge, when it has the focus.
// Painted over the widget rather than set as a border, so the focused item keeps its size and colours.
void paint_focus_mark(QWidget& widget);

}  // namespace corvane::ui
