// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCheckBox>

namespace corvane::ui {

// A profile row's check box. The style draws the box's edge from the background colour, which leaves
// an empty box nearly invisible on the dark sidebar, so a light outline is drawn over that edge.
class RowCheckBox final : public QCheckBox {
    Q_OBJECT

public:
    explicit RowCheckBox(QWidget* parent = nullptr);

    // Where the box itself is drawn, in the widget's coordinates.
    QRect indicator_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane::ui
