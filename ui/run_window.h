// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane::ui {

// Window mode: builds the QApplication and App, runs the event loop, returns the exit status.
int run_window(int argc, char** argv);

}  // namespace corvane::ui
