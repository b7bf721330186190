// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

namespace corvane::ui {

// Tells a screen reader each new status text without moving the focus. Readers speak a notification
// when it appears, and one inside a status bar as that bar's news: this invisible one-pixel widget
// lives in the status line and is shown anew, named by the text, for every announcement.
class StatusAnnouncement final : public QWidget {
    Q_OBJECT

public:
    explicit StatusAnnouncement(QWidget& status_line);

    // Announces text (a blank text is not announced).
    void announce(const QString& text);
};

}  // namespace corvane::ui
