// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/window_module.h"
#include "ui/run_window.h"

extern "C" __attribute__((visibility("default"))) int corvane_run_window(int argc, char** argv)
{
    return corvane::ui::run_window(argc, argv);
}
