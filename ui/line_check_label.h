// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

namespace corvane::ui {

class HostsEditor;

// Beside the editor's header: how many errors and warnings the line checks found in the text being
// edited. Hidden while there are none; it never stands in the way of a save.
class LineCheckLabel final : public QLabel {
    Q_OBJECT

public:
    LineCheckLabel(HostsEditor& editor, QWidget* parent = nullptr);

private:
    void refresh();

    HostsEditor& editor_;
};

}  // namespace corvane::ui
