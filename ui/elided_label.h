#pragma once

#include <QLabel>

namespace corvane::ui {

// A one-line label that never asks for more width than it is given: a text too long for it is shown
// cut with an ellipsis, and the whole text goes to its tooltip. text() is always the whole text.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // Hides QLabel::setText, which is not virtual: every change goes through here.
    void setText(const QString& text);
    bool elided() const { return elided_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString shown_text() const;
    void update_tooltip();

    bool elided_ = false;
};

}  // namespace corvane::ui
