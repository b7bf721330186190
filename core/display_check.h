// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane {

// Whether the window has a display to open on. Qt aborts when it finds none, so the entry point asks
// first and leaves with one line instead. A platform chosen through QT_QPA_PLATFORM (offscreen,
// vnc, ...) counts as a display.
bool display_available();

}  // namespace corvane
