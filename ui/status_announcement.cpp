// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/status_announcement.h"

#include "ui/accessible_widgets.h"

namespace corvane::ui {

StatusAnnouncement::StatusAnnouncement(QWidget& status_line) : QWidget(&status_line)
{
    setObjectName(QStringLiteral("status_announcement"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 1, 1);
    set_accessible_role(*this, QAccessible::Notification);
    hide();
}

void StatusAnnouncement::announce(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    // A reader speaks a notification as it appears: hidden first, so that the same text said twice is
    // heard twice.
    hide();
    setAccessibleName(text);
    show();
}

}  // namespace corvane::ui
