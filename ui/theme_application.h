// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace corvane::ui::theme {

// The window's dark colours as a palette: what every widget without a style sheet of its own (message
// boxes, prompts, menus, tooltips, the platform's buttons) draws with.
QPalette dark_palette();

// The rules for the surfaces the window's own style sheet does not reach: dialogs and message boxes
// with their fields and buttons, menus (the tray's too, where Qt draws it), tooltips, scroll bars and
// tab bars. Push buttons are styled inside dialogs only, so the sidebar's buttons keep the platform's
// look.
QString application_style_sheet();

// Sets both on the application, before any window is built.
void apply_dark_theme(QApplication& application);

}  // namespace corvane::ui::theme
