// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/scrollable_frame.h"

#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace corvane::ui {

namespace {

constexpr int NOTCH = QWheelEvent::DefaultDeltasPerStep;  // 120: one wheel step

}  // namespace

ScrollableFrame::ScrollableFrame(QWidget* parent)
    : QScrollArea(parent), scrollable_frame_(new QWidget), rows_layout_(new QVBoxLayout(scrollable_frame_))
{
    setFrameShape(QFrame::NoFrame);
    // The rows take the focus themselves; the list between them is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewport()->setObjectName(QStringLiteral("profile_list_viewport"));
    // The window's style sheet gives the bar the dark theme by this name. The bar's look was already
    // worked out when the area was made, so it is worked out again with the name.
    QScrollBar* bar = verticalScrollBar();
    bar->setObjectName(QStringLiteral("profile_list_scroll_bar"));
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);

    scrollable_frame_->setObjectName(QStringLiteral("scrollable_frame"));
    scrollable_frame_->setAttribute(Qt::WA_StyledBackground);
    rows_layout_->setContentsMargins(0, 0, 0, 0);
    rows_layout_->setSpacing(0);
    // The inner frame takes exactly the size its rows ask for; the scroll region follows it.
    rows_layout_->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(scrollable_frame_);
    // The inner frame handles the wheel itself rather than relying on propagation to the viewport,
    // which Qt performs for events from the window system only.
    scrollable_frame_->installEventFilter(this);
}

bool ScrollableFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollable_frame_ && event->type() == QEvent::Wheel) {
        on_mousewheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

QSize ScrollableFrame::sizeHint() const
{
    const int bar = verticalScrollBar()->sizeHint().width();
    return {VIEW_WIDTH + bar + 2 * frameWidth(), QScrollArea::sizeHint().height()};
}

void ScrollableFrame::wheelEvent(QWheelEvent* event)
{
    on_mousewheel(event);
}

void ScrollableFrame::on_mousewheel(QWheelEvent* event)
{
    partial_delta_ += event->angleDelta().y();
    const int notches = partial_delta_ / NOTCH;
    partial_delta_ -= notches * NOTCH;
    const int unit = std::max(1, viewport()->height() / 10);
    // QScrollBar clamps the value to its range, so the view never leaves the scroll region.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * unit);
    event->accept();
}

}  // namespace corvane::ui
