// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAccessible>

class QLineEdit;
class QWidget;

namespace corvane::ui {

// What screen readers are told of the window's own widgets beyond what Qt says of their classes: a
// profile row is a list item named by its profile, with its state and a toggle action; its check box
// toggles with a click; widgets given a role here announce themselves with it. Call once before the
// window is shown; later calls do nothing.
void install_accessible_widgets();

// The role a reader is told for this widget (the profile list, the status line); its name is its
// accessible name, or a label's text.
void set_accessible_role(QWidget& widget, QAccessible::Role role);

// Scroll bars have an action for a reader and no text of their own; each one under root is named by
// its direction.
void name_scroll_bars(QWidget& root);

// A line edit's clear button is a button of its own to a reader; it gets a name to speak.
void name_clear_button(QLineEdit& field);

}  // namespace corvane::ui
