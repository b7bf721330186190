#pragma once

#include <QLabel>

namespace corvane::ui {

// A label that reports primary clicks and the pointer entering and leaving it.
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
};

}  // namespace corvane::ui
