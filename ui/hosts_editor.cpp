#include "hosts_editor.h"

#include "theme.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTextBlock>

namespace corvane::ui {

HostsEditor::HostsEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setCursorWidth(0);  // painted in paintEvent
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &HostsEditor::restart_blink);
    connect(&blink_, &QTimer::timeout, this, [this] {
        cursor_shown_ = !cursor_shown_;
        repaint_cursor_area();
    });
}

QString HostsEditor::whole_text() const
{
    // toPlainText() would turn no-break spaces into blanks and U+2028 into line feeds, changing
    // the user's lines behind their back; the raw text only separates blocks with U+2029.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

std::string HostsEditor::whole_text_utf8() const
{
    // Encoded a slice at a time straight into the result, so no whole UTF-8 copy is made besides it.
    // The stateful encoder carries a surrogate pair cut by a slice's end over to the next slice.
    constexpr qsizetype SLICE_CHARS = 64 * 1024;
    const QString text = whole_text();
    std::string utf8;
    utf8.reserve(std::size_t(text.size()));
    QStringEncoder encoder(QStringEncoder::Utf8);
    for (qsizetype start = 0; start < text.size(); start += SLICE_CHARS) {
        const QByteArray bytes = encoder.encode(QStringView(text).mid(start, SLICE_CHARS));
        utf8.append(bytes.constData(), std::size_t(bytes.size()));
    }
    return utf8;
}

void HostsEditor::load(const QString& text)
{
    // Through the document: the widget's own setPlainText does further work over the whole new
    // content (about a tenth of the CPU time of a 200,000-line load) that a plain view does not need.
    QTextDocument* doc = document();
    doc->setPlainText(text);
    doc->clearUndoRedoStacks();
    moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void HostsEditor::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus() || !cursor_shown_) {
        painted_cursor_ = {};
        return;
    }
    QRect cursor = cursorRect();
    cursor.setWidth(CURSOR_WIDTH);
    QPainter painter(viewport());
    painter.fillRect(cursor, QColor(theme::EDITOR_CURSOR));
    painted_cursor_ = cursor;
}

void HostsEditor::resizeEvent(QResizeEvent* event)
{
    // A width change makes the base class lay out every line again (hundreds of milliseconds and tens of
    // megabytes on a large block list, at the first show and on every sash drag); without wrapping no
    // line break depends on the width, so only the height is reported as changed.
    if (lineWrapMode() == QPlainTextEdit::NoWrap && event->oldSize().width() != event->size().width()) {
        QResizeEvent height_only(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&height_only);
        return;
    }
    QPlainTextEdit::resizeEvent(event);
}

void HostsEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    restart_blink();
}

void HostsEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    blink_.stop();
    repaint_cursor_area();
}

void HostsEditor::restart_blink()
{
    // Shown at once after every move, blinking while the user rests, as the platform's own cursor does.
    cursor_shown_ = true;
    const int flash_time = QApplication::cursorFlashTime();
    if (hasFocus() && flash_time > 0)
        blink_.start(flash_time / 2);
    else
        blink_.stop();
    repaint_cursor_area();
}

void HostsEditor::repaint_cursor_area()
{
    // The base class repaints only a zero-width cursor rectangle; the old and new cursor need more.
    if (!painted_cursor_.isNull())
        viewport()->update(painted_cursor_.adjusted(-1, 0, 1, 0));
    viewport()->update(cursorRect().adjusted(-1, 0, CURSOR_WIDTH + 1, 0));
}

}  // namespace corvane::ui
