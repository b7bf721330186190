// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>
#include <QStringList>

namespace corvane::ui {

// A label that never asks for more width than it is given. The text wraps at word boundaries onto at
// most max_lines lines, and the label is as tall as the lines the text needs at its width; a text too
// long even for those lines is shown cut with an ellipsis, and the whole text goes to its tooltip.
// text() is always the whole text.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr, int max_lines = 1);

    // Hides QLabel::setText, which is not virtual: every change goes through here.
    void setText(const QString& text);
    bool elided() const { return elided_; }
    // The lines as shown at the label's width (the last one cut if the text is longer).
    QStringList shown_lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Wrapped {
        QStringList lines;
        bool elided = false;
    };
    Wrapped wrap(int text_width) const;
    QMargins text_margins() const;
    int height_for_lines(qsizetype lines) const;
    // After a change of text, width or padding: the tooltip, and the height when the line count changed.
    void text_layout_changed();

    int max_lines_;
    bool elided_ = false;
    qsizetype line_count_ = 1;
};

}  // namespace corvane::ui
