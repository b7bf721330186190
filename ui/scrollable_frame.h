// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace corvane::ui {

// The scrolling container of the profile list: an inner frame that keeps the size its rows ask for,
// seen through a 200-pixel-wide view with a vertical scroll bar beside it.
class ScrollableFrame final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int VIEW_WIDTH = 200;

    explicit ScrollableFrame(QWidget* parent = nullptr);

    QWidget* scrollable_frame() const { return scrollable_frame_; }
    QVBoxLayout* rows_layout() const { return rows_layout_; }

    QSize sizeHint() const override;

    // Scrolls by the negated wheel delta, one unit (a tenth of the visible height) per notch.
    void on_mousewheel(QWheelEvent* event);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* scrollable_frame_;
    QVBoxLayout* rows_layout_;
    int partial_delta_ = 0;  // high-resolution wheels report fractions of a notch
};

}  // namespace corvane::ui
