// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>

namespace corvane::ui {

namespace {

// Wide enough for an ellipsis and a few letters; the layout gives the label the window's width.
constexpr int SMALLEST_WIDTH = 40;

}  // namespace

// A max_lines of zero or less counts as one, so wrap() can rely on having a last line.
ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, int max_lines)
    : QLabel(text, parent), max_lines_(std::max(max_lines, 1))
{
    setWordWrap(false);
    // Ignored lets a layout shrink or stretch the label whatever its text; height follows width
    // only when the text may wrap.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(max_lines_ > 1);
    setSizePolicy(policy);
    text_layout_changed();
}

void ElidedLabel::setText(const QString& text)
{
    // The base class must hold the new text first, since text_layout_changed() wraps what text()
    // returns.
    QLabel::setText(text);
    text_layout_changed();
}

// Splits the text into the lines that fit text_width and tells whether anything was cut. Painting,
// the height calculations and the tooltip all use it, so they agree on where lines break.
ElidedLabel::Wrapped ElidedLabel::wrap(int text_width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (max_lines_ == 1) {
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, text_width);
        return {{shown}, shown != text()};
    }
    // A line break inside a reason (a program's message) reads as a space; only the width breaks lines.
    QString flat = text();
    // Replaced one for one, so the layout's offsets also index flat.
    for (QChar& c : flat) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    Wrapped wrapped;
    QTextLayout layout(flat, font());
    QTextOption option;
    // A word wider than the label is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(text_width);
        // With max_lines_ at 3, the first two lines are taken as laid out and the third pass takes
        // everything left. If that fits, elidedText returns it unchanged and elided stays false.
        if (wrapped.lines.size() == max_lines_ - 1) {
            // The last line holds the rest, cut where the room ends.
            const QString rest = flat.mid(line.textStart());
            wrapped.lines << metrics.elidedText(rest, Qt::ElideRight, text_width);
            wrapped.elided = wrapped.lines.back() != rest;
            break;
        }
        wrapped.lines << flat.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Keeps at least one line in the result, which paintEvent needs for its block height.
    if (wrapped.lines.isEmpty())
        wrapped.lines << QString();
    return wrapped;
}

QStringList ElidedLabel::shown_lines() const
{
    return wrap(contentsRect().width()).lines;
}

QMargins ElidedLabel::text_margins() const
{
    ensurePolished();  // the style sheet's padding is part of the margins
    const QRect inside = contentsRect();
    // QRect::right() and bottom() are the last pixel inside, hence the extra 1: at width 200 with
    // right() at 191, the right margin is 8.
    return {inside.left(), inside.top(), width() - inside.right() - 1, height() - inside.bottom() - 1};
}

int ElidedLabel::height_for_lines(qsizetype lines) const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = text_margins();
    // The first line takes the font's height and each further one a line spacing: with 16 and 18,
    // three lines take 52 plus the margins.
    return margins.top() + metrics.height() + int(std::max<qsizetype>(lines - 1, 0)) * metrics.lineSpacing() +
           margins.bottom();
}

QSize ElidedLabel::sizeHint() const
{
    if (max_lines_ == 1)
        return {SMALLEST_WIDTH, QLabel::sizeHint().height()};
    // Uses the line count of the last layout pass, so text_layout_changed() has to keep it
    // current.
    return {SMALLEST_WIDTH, height_for_lines(line_count_)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (max_lines_ == 1)
        return {SMALLEST_WIDTH, QLabel::minimumSizeHint().height()};
    // Room for one line is the least the label accepts, even when its text wraps onto more.
    return {SMALLEST_WIDTH, height_for_lines(1)};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return max_lines_ > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    if (max_lines_ == 1)
        return QLabel::heightForWidth(width);
    const QMargins margins = text_margins();
    // Wraps for the width being asked about, not the current one, after taking off the margins
    // that contentsRect() would exclude.
    return height_for_lines(wrap(width - margins.left() - margins.right()).lines.size());
}

void ElidedLabel::text_layout_changed()
{
    const Wrapped wrapped = wrap(contentsRect().width());
    elided_ = wrapped.elided;
    setToolTip(elided_ ? text() : QString());
    // A new layout is requested only when the count differs; resizeEvent comes through here too,
    // and would otherwise ask for one at each resize. The count is stored first because sizeHint()
    // reads it.
    if (wrapped.lines.size() != line_count_) {
        line_count_ = wrapped.lines.size();
        updateGeometry();
    }
    update();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    text_layout_changed();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A new padding (room for a button) or font changes the room the lines have.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::ContentsRectChange) {
        text_layout_changed();
        // Needed even when the line count stays the same, as padding and font alter the height by
        // themselves.
        updateGeometry();
    }
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // QLabel's own painting is not called, since it would draw the whole text without the cut.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // The style sheet's background and frame, then the text cut to the room left inside them.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const QStringList lines = wrap(area.width()).lines;
    const QFontMetrics metrics = fontMetrics();
    // Height of all lines together, used to place them as one block: 52 in an area of 60, centred,
    // starts 4 below its top.
    const int block = metrics.height() + int(lines.size() - 1) * metrics.lineSpacing();
    int top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - block) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - block;
    // Only the horizontal part is passed on; the vertical part is already in top, and each line is
    // centred in a strip of its own height.
    const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QRect line_area(area.left(), top + int(index) * metrics.lineSpacing(), area.width(), metrics.height());
        style()->drawItemText(&painter, line_area, horizontal | Qt::AlignVCenter, option.palette, isEnabled(),
                              lines[index], foregroundRole());
    }
}

}  // namespace corvane::ui
