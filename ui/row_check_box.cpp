// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/row_check_box.h"

#include "ui/theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace corvane::ui {

RowCheckBox::RowCheckBox(QWidget* parent) : QCheckBox(parent) {}

QRect RowCheckBox::indicator_rect() const
{
    // The style is asked with the current state, so the outline follows its box.
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

void RowCheckBox::paintEvent(QPaintEvent* event)
{
    // The base paints first, otherwise it would cover the outline.
    QCheckBox::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(QString::fromLatin1(theme::CHECK_BOX_OUTLINE)));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel past the rectangle's size: 15 by 15 fills a 16-pixel box.
    painter.drawRect(indicator_rect().adjusted(0, 0, -1, -1));
}

}  // namespace corvane::ui
