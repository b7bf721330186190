// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The one symbol the window module exports; the entry point looks it up by this name.
#define CORVANE_WINDOW_ENTRY "corvane_run_window"

extern "C" {
using CorvaneWindowEntry = int (*)(int argc, char** argv);
}
