// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/theme_application.h"

#include "ui/theme.h"

#include <QApplication>
#include <QColor>

namespace corvane::ui::theme {

namespace {

// Gives the whole application its dark look in two layers built from the same colour constants.
// The palette supplies the colours for widgets that draw through the platform style, and the style
// sheet adds rules for chosen widget types. apply_dark_theme() installs both. Several surfaces,
// such as tooltips, selections and disabled buttons, are coloured in both layers, so a change to
// one usually needs the same change in the other.
QColor colour(const char* name)
{
    return QColor(QString::fromLatin1(name));
}

}  // namespace

QPalette dark_palette()
{
    QPalette palette;
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // Disabled overrides further down must stay after these calls.
    palette.setColor(QPalette::Window, colour(SIDEBAR_BACKGROUND));
    palette.setColor(QPalette::WindowText, colour(ITEM_TEXT));
    palette.setColor(QPalette::Base, colour(PANE_BACKGROUND));
    palette.setColor(QPalette::AlternateBase, colour(HOVER_BACKGROUND));
    palette.setColor(QPalette::Text, colour(EDITOR_TEXT));
    palette.setColor(QPalette::PlaceholderText, colour(SECTION_TITLE_TEXT));
    palette.setColor(QPalette::Button, colour(HEADER_BACKGROUND));
    palette.setColor(QPalette::ButtonText, colour(HEADER_TEXT));
    palette.setColor(QPalette::BrightText, colour(SELECTED_TEXT));
    // The same pair as the QToolTip rule in application_style_sheet().
    palette.setColor(QPalette::ToolTipBase, colour(HEADER_BACKGROUND));
    palette.setColor(QPalette::ToolTipText, colour(HEADER_TEXT));
    // Selections in the style sheet use this colour too, as %6, so text is marked alike in styled
    // and unstyled widgets.
    palette.setColor(QPalette::Highlight, colour(FOCUS_MARK));
    palette.setColor(QPalette::HighlightedText, colour(SELECTED_TEXT));
    palette.setColor(QPalette::Link, colour(FOCUS_MARK));
    // Visited links look the same as new ones; leaving the role out would let a default colour
    // through.
    palette.setColor(QPalette::LinkVisited, colour(FOCUS_MARK));
    // The shades a platform style draws bevels, frames and outlines with, lightest first.
    palette.setColor(QPalette::Light, colour(SCROLL_HANDLE_ACTIVE));
    palette.setColor(QPalette::Midlight, colour(SCROLL_HANDLE));
    palette.setColor(QPalette::Mid, colour(SELECTED_BACKGROUND));
    palette.setColor(QPalette::Dark, colour(PANE_BACKGROUND));
    // Shadow shares the colour of Dark, so the range of shades runs from #6B6B6B down to #1E1E1E
    // and ends there.
    palette.setColor(QPalette::Shadow, colour(PANE_BACKGROUND));
    // Disabled text drops to the muted grey in all three text roles, because windows, fields and
    // buttons each read a different one.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, colour(SECTION_TITLE_TEXT));
    // Disabled buttons and fields take the window's own background, so they look flat beside the
    // enabled ones.
    palette.setColor(QPalette::Disabled, QPalette::Button, colour(SIDEBAR_BACKGROUND));
    palette.setColor(QPalette::Disabled, QPalette::Base, colour(SIDEBAR_BACKGROUND));
    return palette;
}

// The first arg() call fills %1 to %9 and the second %10 to %14. The numbering is not that of
// window_style_sheet(): %1 is the sidebar background here and the pane background there, so a rule
// copied between the two needs new numbers. The order of the button rules matters as well. They
// are equally specific, so the later one wins: a pressed button is also hovered and must find
// :pressed after :hover, and :disabled stays last to override the border of :default.
QString application_style_sheet()
{
    // Fields and buttons are named under QDialog: the editor, the find bar and the lookup panel keep
    // their own looks, and the New Host Profile button the platform's.
    return QStringLiteral(R"(
QDialog { background-color: %1; }
QDialog QLabel, QDialog QCheckBox, QDialog QRadioButton { color: %2; }
QDialog QLineEdit, QDialog QAbstractSpinBox {
    background-color: %3; color: %4; border: 1px solid %5; border-radius: 2px; padding: 3px;
    selection-background-color: %6; selection-color: %7; }
QDialog QLineEdit:focus, QDialog QAbstractSpinBox:focus { border-color: %6; }
QComboBox QAbstractItemView { background-color: %3; color: %4; border: 1px solid %5;
    selection-background-color: %6; selection-color: %7; outline: none; }
QDialog QPushButton { background-color: %8; color: %9; border: 1px solid %5; border-radius: 2px;
    padding: 5px 14px; min-width: 64px; }
QDialog QPushButton:hover { background-color: %5; }
QDialog QPushButton:pressed { background-color: %11; }
QDialog QPushButton:default { border-color: %6; }
QDialog QPushButton:focus { border-color: %6; }
QDialog QPushButton:disabled { background-color: %1; color: %10; border-color: %11; }
QToolTip { background-color: %8; color: %9; border: 1px solid %5; padding: 4px; }
QMenu { background-color: %1; color: %2; border: 1px solid %5; padding: 4px 0px; }
QMenu::item { background-color: transparent; padding: 4px 24px 4px 28px; }
QMenu::item:selected { background-color: %6; color: %7; }
QMenu::item:disabled { color: %10; }
QMenu::separator { height: 1px; background-color: %5; margin: 4px 8px; }
QMenu::indicator { width: 8px; height: 8px; padding: 2px; margin-left: 9px; border: 1px solid %14;
    background-clip: content; }
QMenu::indicator:exclusive { border-radius: 6px; }
QMenu::indicator:checked { background-color: %2; }
QMenu::indicator:checked:selected { background-color: %7; }
QMenu::indicator:selected { border-color: %7; }
QScrollBar:vertical { background-color: %1; width: 10px; margin: 0px; border: none; }
QScrollBar:horizontal { background-color: %1; height: 10px; margin: 0px; border: none; }
QScrollBar::handle { background-color: %5; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background-color: %12; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background-color: %1; border: none; }
QTabWidget::pane { border: none; }
QTabBar::tab { background-color: %1; color: %2; border: none; border-bottom: 2px solid %1; padding: 6px 16px; }
QTabBar::tab:selected { background-color: %3; color: %7; border-bottom-color: %6; }
QTabBar::tab:hover:!selected { background-color: %13; }
)")
        .arg(SIDEBAR_BACKGROUND, ITEM_TEXT, PANE_BACKGROUND, EDITOR_TEXT, SCROLL_HANDLE, FOCUS_MARK, SELECTED_TEXT,
             HEADER_BACKGROUND, HEADER_TEXT)
        .arg(SECTION_TITLE_TEXT, SELECTED_BACKGROUND, SCROLL_HANDLE_ACTIVE, HOVER_BACKGROUND, CHECK_BOX_OUTLINE);
}

void apply_dark_theme(QApplication& application)
{
    // The palette is the base layer: where a style sheet rule sets a colour, the rule wins.
    QApplication::setPalette(dark_palette());
    // Replaces any sheet the application had before. A sheet set on a widget takes precedence over
    // this one, which lets the window's own rules stand.
    application.setStyleSheet(application_style_sheet());
}

}  // namespace corvane::ui::theme
