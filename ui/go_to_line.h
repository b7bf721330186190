// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

namespace corvane::ui {

class Dialogs;
class HostsEditor;

// Puts the insertion cursor at the start of the line (from 1) and shows it in the middle of the view.
// A line past the end goes to the last one. The whole text is loaded first.
void move_to_line(HostsEditor& editor, std::size_t line);

// Asks for a line number, offering the current one, and goes there; a refused number gets a
// warning and leaves the cursor where it was.
void go_to_line(Dialogs& dialogs, HostsEditor& editor);

}  // namespace corvane::ui
