// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

namespace corvane::ui {

// A label that reports primary clicks and the pointer entering and leaving it, and shows the
// keyboard focus mark when it has the focus.
class HoverLabel final : public QLabel {
    Q_OBJECT

public:
    explicit HoverLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();
    void entered();
    void left();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane::ui
