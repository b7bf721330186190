// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/match_overlay.h"

#include "ui/document_search.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace corvane::ui {

namespace {

// Amber over the dark background, light enough that the text stays readable beneath it.
const QColor MATCH_FILL(0xE5, 0xA5, 0x00, 0x50);
const QColor MATCH_EDGE(0xE5, 0xA5, 0x00, 0xB0);

}  // namespace

// The overlay is a child of the editor and a sibling of its viewport, so both geometries are in
// the same coordinates and the editor deletes the overlay with its other children.
MatchOverlay::MatchOverlay(QPlainTextEdit& editor, DocumentSearch& search)
    : QWidget(&editor), editor_(editor), viewport_(editor.viewport()), search_(search)
{
    setObjectName(QStringLiteral("match_overlay"));
    // Clicks, drags and wheel turns go through to the text beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(viewport_->geometry());
    // No layout ties the overlay to the viewport, so the viewport's own resize and move events are
    // what keep the two aligned.
    viewport_->installEventFilter(this);
    // Only what the editor repaints needs the marks again; a scroll moves all of them.
    connect(&editor_, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (!isVisible())
            return;
        if (dy != 0)
            update();
        else
            update(rect);
    });
    // updateRequest carries a vertical distance only, so sideways scrolling is followed through
    // its scroll bar.
    connect(editor_.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(&search_, &DocumentSearch::changed, this, [this] { update(); });
}

// Copies the viewport's geometry and then hands the event on; it is never consumed here, so the
// viewport still handles it.
bool MatchOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        setGeometry(viewport_->geometry());
    return QWidget::eventFilter(watched, event);
}

void MatchOverlay::paintEvent(QPaintEvent* event)
{
    if (search_.needle().isEmpty())
        return;
    QPainter painter(this);
    painter.setClipRect(event->rect());
    painter.setPen(MATCH_EDGE);
    painter.setBrush(MATCH_FILL);
    // The overlay covers the viewport exactly, so viewport coordinates from cursorForPosition and
    // cursorRect serve for painting unchanged. This first block may begin above the view.
    QTextBlock block = editor_.cursorForPosition(QPoint(0, 0)).block();
    const int length = search_.length();
    QTextCursor cursor(editor_.document());
    for (; block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        cursor.setPosition(block.position());
        // Blocks run downwards, so the first one that starts below the overlay ends the walk.
        if (editor_.cursorRect(cursor).top() > height())
            break;
        search_.for_each_in_block(block, [&](int position) {
            cursor.setPosition(position);
            const QRect start = editor_.cursorRect(cursor);
            cursor.setPosition(position + length);
            const QRect end = editor_.cursorRect(cursor);
            // With a one-pixel pen drawRect covers one pixel more than the given size. A match
            // from x 40 to x 72 is 32 wide and is passed as 31, which keeps its edge off the next
            // character.
            painter.drawRect(QRect(start.left(), start.top(), std::max(1, end.left() - start.left()), start.height())
                                 .adjusted(0, 0, -1, -1));
        });
    }
}

}  // namespace corvane::ui
