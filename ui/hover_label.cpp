// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/hover_label.h"

#include "ui/theme.h"

#include <QMouseEvent>

namespace corvane::ui {

// Makes a plain QLabel act on the pointer: each override but the left press lets the base class
// handle the event before adding its own signal or painting.
HoverLabel::HoverLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void HoverLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // An accepted press does not travel on to the parent widget.
    event->accept();
    emit clicked();
}

void HoverLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit entered();
}

void HoverLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit left();
}

void HoverLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    // Painted last, so the mark lies over the label's text.
    paint_focus_mark(*this);
}

}  // namespace corvane::ui
