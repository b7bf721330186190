#include "elided_label.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

namespace corvane::ui {

namespace {

// Wide enough for an ellipsis and a few letters; the layout gives the label the window's width.
constexpr int SMALLEST_WIDTH = 40;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    update_tooltip();
}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    update_tooltip();
}

QSize ElidedLabel::sizeHint() const
{
    return {SMALLEST_WIDTH, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {SMALLEST_WIDTH, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shown_text() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::update_tooltip()
{
    elided_ = shown_text() != text();
    setToolTip(elided_ ? text() : QString());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    update_tooltip();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // The style sheet's background and frame, then the text cut to the room left inside them.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), option.palette, isEnabled(), shown_text(),
                          foregroundRole());
}

}  // namespace corvane::ui
