// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/hosts_editor.h"

#include "core/base/constants.h"
#include "core/platform/free_memory_release.h"
#include "ui/hosts_highlighter.h"
#include "ui/line_group_layout.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTextBlock>
#include <QToolTip>

namespace corvane::ui {

HostsEditor::HostsEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    // This editor's long texts pass through several transient copies (slices, saves); each should
    // leave no hole behind in the heap.
    static const bool large_blocks_apart = [] {
        platform::return_large_blocks_at_once();
        return true;
    }();
    Q_UNUSED(large_blocks_apart);
    auto* lines = new QTextDocument(this);
    layout_ = new LineGroupLayout(lines);
    lines->setDocumentLayout(layout_);
    setDocument(lines);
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
    connect(&slice_timer_, &QTimer::timeout, this, [this] { append_slices(false); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (loading() && !appending_)
            user_moved_cursor_ = true;
    });
    highlighter_ = new HostsHighlighter(*document(), this);
    connect(highlighter_, &HostsHighlighter::counts_changed, this, &HostsEditor::line_checks_changed);
    connect(highlighter_, &HostsHighlighter::restyle_needed, viewport(), qOverload<>(&QWidget::update));
}

bool HostsEditor::grouped() const
{
    return layout_->lines_joined();
}

std::size_t HostsEditor::line_errors() const
{
    return highlighter_->errors();
}

std::size_t HostsEditor::line_warnings() const
{
    return highlighter_->warnings();
}

namespace {

// Where the text after `count` more lines from `from` starts, or the text's end.
std::size_t after_lines(std::string_view text, std::size_t from, int count)
{
    for (int line = 0; line < count; ++line) {
        const std::size_t feed = text.find('\n', from);
        if (feed == std::string_view::npos)
            return text.size();
        from = feed + 1;
    }
    return from;
}

QString from_utf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Whether the text holds a character that Qt's document takes as a block or line separator other than
// a line feed or carriage return (U+2028, U+2029, and the frame marks U+FDD0 and U+FDD1), in UTF-8.
bool holds_qt_separator(std::string_view text)
{
    for (const std::string_view separator : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"}) {
        if (text.find(separator) != std::string_view::npos)
            return true;
    }
    return false;
}

// Turns the line breaks of a slice into U+2028 but for every `lines_per_block`-th and the one ending the
// slice, so the slice goes in as blocks of that many lines. Breaks are as a cursor's insertText() takes
// them: CR LF, LF or a lone CR, each one break.
void join_lines(QString& slice, int lines_per_block)
{
    QChar* text = slice.data();
    const qsizetype size = slice.size();
    qsizetype kept = 0;
    int lines = 0;
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text[at];
        if (c != u'\n' && c != u'\r') {
            text[kept++] = c;
            continue;
        }
        const qsizetype break_end = (c == u'\r' && at + 1 < size && text[at + 1] == u'\n') ? at + 2 : at + 1;
        if (++lines % lines_per_block == 0 || break_end == size) {
            for (qsizetype k = at; k < break_end; ++k)
                text[kept++] = text[k];
        } else {
            text[kept++] = QChar(QChar::LineSeparator);
        }
        at = break_end - 1;
    }
    slice.truncate(kept);
}

}  // namespace

QString HostsEditor::whole_text()
{
    finish_loading();
    // toPlainText() would turn no-break spaces into blanks and U+2028 into line feeds, changing
    // the user's lines behind their back; the raw text only separates blocks with U+2029.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (grouped())
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

std::string HostsEditor::whole_text_utf8()
{
    finish_loading();
    // Block by block: the text of a block is its raw text, as in whole_text(), and blocks are joined
    // with line feeds. Only the result and one line at a time exist, never a whole UTF-16 copy.
    const QTextDocument* doc = document();
    std::string utf8;
    utf8.reserve(std::size_t(doc->characterCount()));
    QStringEncoder encoder(QStringEncoder::Utf8);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin())
            utf8 += '\n';
        QString text = block.text();
        if (grouped())
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        const QByteArray bytes = encoder.encode(text);
        utf8.append(bytes.constData(), std::size_t(bytes.size()));
    }
    return utf8;
}

void HostsEditor::load(const QString& text)
{
    load_utf8(text.toStdString());
}

void HostsEditor::load_utf8(std::string_view whole)
{
    slice_timer_.stop();
    pending_.clear();

    // Through the document: the widget's own setPlainText does further work over the whole new
    // content (about a tenth of the CPU time of a 200,000-line load) that a plain view does not need.
    QTextDocument* doc = document();
    const std::size_t first_end = after_lines(whole, 0, FIRST_SLICE_LINES);
    layout_->set_lines_joined(first_end < whole.size() && !holds_qt_separator(whole));
    doc->setPlainText(from_utf8(whole.substr(0, first_end)));
    doc->clearUndoRedoStacks();
    mark_locked_block();
    if (first_end >= whole.size()) {
        moveCursor(QTextCursor::End);
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return;
    }

    // Slices end after a line feed, so a carriage return and its line feed always arrive together
    // and the blocks come out as one setPlainText of the whole text would make them.
    for (std::size_t from = first_end; from < whole.size();) {
        const std::size_t end = after_lines(whole, from, SLICE_LINES);
        pending_.emplace_back(whole.substr(from, end - from));
        from = end;
    }
    // The text shown before, and whatever the caller built to hand this one over, are gone.
    platform::release_free_memory();
    setTextCursor(QTextCursor(doc));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    user_moved_cursor_ = false;
    slice_timer_.start();
}

void HostsEditor::finish_loading()
{
    if (loading())
        append_slices(true);
}

void HostsEditor::append_slices(bool all)
{
    slice_timer_.stop();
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
    do {
        QString slice = from_utf8(pending_.front());
        if (grouped())
            join_lines(slice, LINES_PER_BLOCK);
        appender.insertText(slice);
        pending_.pop_front();
    } while (all && !pending_.empty());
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
    // The slice's UTF-8 and UTF-16 forms are gone; the document keeps only its own copy.
    platform::release_free_memory();

    if (!pending_.empty()) {
        slice_timer_.start();
        return;
    }
    mark_locked_block();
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

void HostsEditor::style_visible_blocks()
{
    // Only the blocks this paint shows get colours, before the base class draws them.
    const int bottom = viewport()->rect().bottom();
    const QPointF offset = contentOffset();
    QTextBlock block = firstVisibleBlock();
    const int first = block.blockNumber();
    int last = first;
    while (block.isValid()) {
        if (blockBoundingGeometry(block).translated(offset).top() > bottom)
            break;
        highlighter_->style(block);
        last = block.blockNumber();
        block = block.next();
    }
    highlighter_->forget_hidden(first, last);
}

void HostsEditor::set_block_locked(bool locked)
{
    if (block_locked_ == locked)
        return;
    block_locked_ = locked;
    locked_revision_ = -1;
    mark_locked_block();
}

void HostsEditor::find_locked_block() const
{
    if (locked_revision_ == document()->revision())
        return;
    locked_revision_ = document()->revision();
    locked_from_ = locked_to_ = -1;
    const QTextCursor begin = document()->find(QString::fromUtf8(BEGIN_MARKER.data(), BEGIN_MARKER.size()), 0,
                                               QTextDocument::FindCaseSensitively);
    if (begin.isNull())
        return;
    locked_from_ = begin.selectionStart();
    // The block is the text's last part: its end marker is found from the end back.
    QTextCursor end_of_text(document());
    end_of_text.movePosition(QTextCursor::End);
    const QTextCursor end = document()->find(QString::fromUtf8(END_MARKER.data(), END_MARKER.size()), end_of_text,
                                             QTextDocument::FindCaseSensitively | QTextDocument::FindBackward);
    locked_to_ = !end.isNull() && end.selectionEnd() > locked_from_ ? end.selectionEnd() : end_of_text.position();
}

int HostsEditor::locked_from() const
{
    if (!block_locked_)
        return -1;
    find_locked_block();
    return locked_from_;
}

int HostsEditor::locked_to() const
{
    if (!block_locked_)
        return -1;
    find_locked_block();
    return locked_to_;
}

void HostsEditor::mark_locked_block()
{
    QList<QTextEdit::ExtraSelection> marks;
    const int from = locked_from();
    if (from >= 0) {
        QTextEdit::ExtraSelection block;
        block.cursor = QTextCursor(document());
        block.cursor.setPosition(from);
        // With its last line break, so that the end marker's line is shaded to the edge too.
        const int to = locked_to();
        const bool line_break_follows = document()->characterAt(to) == QChar::ParagraphSeparator;
        block.cursor.setPosition(line_break_follows ? to + 1 : to, QTextCursor::KeepAnchor);
        block.format.setForeground(QColor(QString::fromLatin1(theme::LOCKED_TEXT)));
        block.format.setBackground(QColor(QString::fromLatin1(theme::LOCKED_BACKGROUND)));
        // Shaded from edge to edge, so the block reads as one area rather than as a ragged run of lines.
        block.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(block);
    }
    setExtraSelections(marks);
}

bool HostsEditor::edit_touches_locked_block(int start, int end) const
{
    const int from = locked_from();
    return from >= 0 && end >= from && start <= locked_to();
}

bool HostsEditor::selection_touches_locked_block() const
{
    const QTextCursor cursor = textCursor();
    return edit_touches_locked_block(cursor.selectionStart(), cursor.selectionEnd());
}

void HostsEditor::explain_refusal()
{
    QToolTip::showText(viewport()->mapToGlobal(cursorRect().bottomLeft()), LOCKED_BLOCK_TIP, viewport());
}

bool HostsEditor::edits_locked_block(const QKeyEvent& key) const
{
    if (locked_from() < 0)
        return false;
    const bool deletes_back = key.key() == Qt::Key_Backspace || key.matches(QKeySequence::DeleteStartOfWord);
    const bool deletes_forward = key.key() == Qt::Key_Delete || key.matches(QKeySequence::DeleteEndOfWord) ||
                                 key.matches(QKeySequence::DeleteEndOfLine) ||
                                 key.matches(QKeySequence::DeleteCompleteLine);
    const bool inserts = key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Cut) ||
                         (!key.text().isEmpty() && (key.text().at(0).isPrint() || key.key() == Qt::Key_Return ||
                                                    key.key() == Qt::Key_Enter || key.key() == Qt::Key_Tab));
    if (!deletes_back && !deletes_forward && !inserts)
        return false;
    const QTextCursor cursor = textCursor();
    // A deletion next to the block may take a marker's first or last character; refused too.
    const int end = cursor.selectionEnd() + (deletes_forward && !cursor.hasSelection() ? 1 : 0);
    const int start = cursor.selectionStart() - (deletes_back && !cursor.hasSelection() ? 1 : 0);
    return edit_touches_locked_block(start, end);
}

void HostsEditor::keyPressEvent(QKeyEvent* event)
{
    if (edits_locked_block(*event)) {
        event->accept();
        explain_refusal();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void HostsEditor::inputMethodEvent(QInputMethodEvent* event)
{
    // What an input method composes or commits goes in at the selection, or replaces text around it.
    const bool edits =
        !event->commitString().isEmpty() || !event->preeditString().isEmpty() || event->replacementLength() > 0;
    if (edits) {
        const QTextCursor cursor = textCursor();
        const int start = cursor.selectionStart() + std::min(0, event->replacementStart());
        const int end =
            std::max(cursor.selectionEnd(), cursor.position() + event->replacementStart() + event->replacementLength());
        if (edit_touches_locked_block(start, end)) {
            event->accept();
            explain_refusal();
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void HostsEditor::insertFromMimeData(const QMimeData* source)
{
    // A paste from the menu or a drop: the cursor stands where the text would go.
    if (selection_touches_locked_block())
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

QMenu* HostsEditor::create_context_menu(const QPoint& position)
{
    QMenu* menu = createStandardContextMenu(position);
    if (selection_touches_locked_block()) {
        // The toolkit names the actions of its standard menu.
        for (QAction* action : menu->actions()) {
            const QString name = action->objectName();
            if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-delete") ||
                name == QLatin1String("edit-paste"))
                action->setEnabled(false);
        }
    }
    return menu;
}

void HostsEditor::dragMoveEvent(QDragMoveEvent* event)
{
    QPlainTextEdit::dragMoveEvent(event);
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (edit_touches_locked_block(at, at))
        event->ignore();
}

void HostsEditor::dropEvent(QDropEvent* event)
{
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (edit_touches_locked_block(at, at)) {
        event->ignore();
        return;
    }
    // Moved within the view, the dragged text would be taken out of the block first.
    if (event->source() == this && event->dropAction() == Qt::MoveAction && selection_touches_locked_block())
        event->setDropAction(Qt::CopyAction);
    QPlainTextEdit::dropEvent(event);
}

void HostsEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_locked_selection_ || !(event->buttons() & Qt::LeftButton)) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    // A drag started here offers a move only to an editable text, and a move dropped elsewhere takes
    // the text out of this one: while it runs, the view is not editable, so the drag only copies.
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    setTextInteractionFlags(flags & ~Qt::TextEditable);
    QPlainTextEdit::mouseMoveEvent(event);
    setTextInteractionFlags(flags);
}

void HostsEditor::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_locked_selection_ = false;
    QPlainTextEdit::mouseReleaseEvent(event);
}

bool HostsEditor::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QPlainTextEdit::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QTextCursor at = cursorForPosition(help->pos());
    const int locked = locked_from();
    const QString text = locked >= 0 && at.position() >= locked && at.position() <= locked_to()
                             ? LOCKED_BLOCK_TIP
                             : highlighter_->tooltip_at(at.block(), at.positionInBlock());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, viewport());
    }
    return true;
}

void HostsEditor::paintEvent(QPaintEvent* event)
{
    style_visible_blocks();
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

void HostsEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    double_clicked_.start();
    double_click_at_ = event->position().toPoint();
}

void HostsEditor::mousePressEvent(QMouseEvent* event)
{
    const bool triple =
        event->button() == Qt::LeftButton && double_clicked_.isValid() &&
        double_clicked_.elapsed() < QApplication::doubleClickInterval() &&
        (event->position().toPoint() - double_click_at_).manhattanLength() < QApplication::startDragDistance();
    double_clicked_.invalidate();
    if (event->button() == Qt::LeftButton) {
        const QTextCursor cursor = textCursor();
        const int at = cursorForPosition(event->position().toPoint()).position();
        dragging_locked_selection_ = cursor.hasSelection() && at >= cursor.selectionStart() &&
                                     at <= cursor.selectionEnd() && selection_touches_locked_block();
    }
    if (!triple || !grouped()) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // The base class selects the whole block, which may hold many lines here, and scrolls to its end:
    // the line under the pointer is meant, where it stands.
    QTextCursor line = cursorForPosition(event->position().toPoint());
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    QPlainTextEdit::mousePressEvent(event);
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
    line.movePosition(QTextCursor::StartOfLine);
    line.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    line.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    setTextCursor(line);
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
