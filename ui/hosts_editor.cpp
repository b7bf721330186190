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
    slice_timer_.setSingleShot(true);
    slice_timer_.setInterval(0);
    connect(&slice_timer_, &QTimer::timeout, this, [this] { append_slice(SLICE_LINES); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (loading() && !appending_)
            user_moved_cursor_ = true;
    });
}

namespace {

// Where the text after `count` more lines from `from` starts, or the text's end.
qsizetype after_lines(const QString& text, qsizetype from, int count)
{
    for (int line = 0; line < count; ++line) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), from);
        if (feed < 0)
            return text.size();
        from = feed + 1;
    }
    return from;
}

}  // namespace

QString HostsEditor::whole_text()
{
    finish_loading();
    // toPlainText() would turn no-break spaces into blanks and U+2028 into line feeds, changing
    // the user's lines behind their back; the raw text only separates blocks with U+2029.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

std::string HostsEditor::whole_text_utf8()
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

void HostsEditor::load(QString text)
{
    slice_timer_.stop();
    pending_.clear();
    pending_from_ = 0;

    // Through the document: the widget's own setPlainText does further work over the whole new
    // content (about a tenth of the CPU time of a 200,000-line load) that a plain view does not need.
    QTextDocument* doc = document();
    const qsizetype first_end = after_lines(text, 0, FIRST_SLICE_LINES);
    if (first_end >= text.size()) {
        doc->setPlainText(text);
        doc->clearUndoRedoStacks();
        moveCursor(QTextCursor::End);
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return;
    }

    // Slices end after a line feed, so a carriage return and its line feed always arrive together
    // and the blocks come out as one setPlainText of the whole text would make them.
    doc->setPlainText(QStringView(text).first(first_end).toString());
    doc->clearUndoRedoStacks();
    pending_ = std::move(text);
    pending_from_ = first_end;
    setTextCursor(QTextCursor(doc));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    user_moved_cursor_ = false;
    slice_timer_.start();
}

void HostsEditor::finish_loading()
{
    if (loading())
        append_slice(-1);
}

void HostsEditor::append_slice(int max_lines)
{
    slice_timer_.stop();
    const qsizetype end = max_lines < 0 ? pending_.size() : after_lines(pending_, pending_from_, max_lines);
    QTextDocument* doc = document();
    const bool user_modified = doc->isModified();
    const QTextCursor user_cursor = textCursor();
    const int user_anchor = user_cursor.anchor();
    const int user_position = user_cursor.position();

    appending_ = true;
    // Unrecorded, so the user's undo can never take loaded text away (turning the history off also
    // empties it, edits typed during the load included); the flag stays as the user left it.
    doc->setUndoRedoEnabled(false);
    QTextCursor appender(doc);
    appender.movePosition(QTextCursor::End);
    // A view into the pending text, not a copy of the slice; pending_ is not touched until it returns.
    appender.insertText(QString::fromRawData(pending_.constData() + pending_from_, end - pending_from_));
    doc->setUndoRedoEnabled(true);
    if (!user_modified)
        doc->setModified(false);
    // A cursor standing at the end would be carried along by the insertion; the user put it there.
    if (textCursor().anchor() != user_anchor || textCursor().position() != user_position) {
        QTextCursor restored(doc);
        restored.setPosition(user_anchor);
        restored.setPosition(user_position, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    appending_ = false;

    pending_from_ = end;
    if (pending_from_ < pending_.size()) {
        slice_timer_.start();
        return;
    }
    pending_ = QString();
    pending_from_ = 0;
    place_cursor_after_load();
}

void HostsEditor::place_cursor_after_load()
{
    if (user_moved_cursor_)
        return;
    // After the text, as a load in one step leaves it, without moving the view the user now sees.
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    appending_ = true;
    moveCursor(QTextCursor::End);
    appending_ = false;
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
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
