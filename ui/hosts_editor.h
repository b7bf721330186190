// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

class QMenu;

#include <deque>
#include <string>
#include <string_view>

namespace corvane::ui {

class HostsHighlighter;
class LineGroupLayout;

// The editor's text area: no wrapping, no scroll bars, and a white insertion cursor over grey text
// (QPlainTextEdit draws its cursor in the text colour, so this one paints its own).
class HostsEditor final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int CURSOR_WIDTH = 2;

    explicit HostsEditor(QWidget* parent = nullptr);

    // Lines put in at once by a load; the view shows the text's start, so this is what the user sees first.
    static constexpr int FIRST_SLICE_LINES = 2'000;
    // Lines appended per turn of the event loop after that, a few tens of milliseconds each.
    static constexpr int SLICE_LINES = 16'000;
    // Lines a later slice puts into one block, joined by U+2028: a block costs Qt's document about
    // 136 bytes whatever it holds (three times a block list's line), and a few dozen lines still lay
    // out in a fraction of a keystroke's time.
    static constexpr int LINES_PER_BLOCK = 32;

    // The whole text exactly as shown: no-break spaces kept, no line feed added. Line separators
    // (U+2028) are kept as well, unless the load joined lines with them (see grouped()).
    // A load still in progress is completed first, so a partial text is never handed out.
    QString whole_text();
    // The same text as UTF-8, built line by line from the document, so no whole UTF-16 copy is made.
    std::string whole_text_utf8();

    // Replaces the text and empties the undo history; the view shows the text's start and the cursor
    // ends after the text. A long text comes in slices from the event loop after its first lines; a
    // new load drops the slices of the one before.
    void load(const QString& text);
    // The same from UTF-8 (what the app state holds), copied at once: each slice is converted only
    // when it goes in, and its copy is freed then.
    void load_utf8(std::string_view text);
    // Appends whatever a load still holds back, at once.
    void finish_loading();
    bool loading() const { return slice_timer_.isActive(); }
    // True only while a load appends a later slice: such changes are the program's, not the user's.
    bool appending() const { return appending_; }
    // Whether the load joined lines into blocks with U+2028, so every U+2028 is a line break. Texts
    // that already hold such a character (or another of Qt's block separators) are loaded a line per
    // block, keeping each of them as the user's own character.
    bool grouped() const;

    // The view of the whole hosts file shows the managed block, which is written from the enabled
    // profiles alone: there it is kept read-only (typing, deleting, pasting and dropping into it are
    // refused), drawn dimmed, with a tooltip saying where to change it.
    void set_block_locked(bool locked);
    // Where the locked block starts (its first marker line), or -1 when nothing is locked.
    int locked_from() const;
    // Where it ends: after its last marker (lines typed below it are the user's own), or at the end of a
    // text still loading.
    int locked_to() const;
    // Whether an edit replacing the text from start to end (equal for an insertion) would change the
    // locked block: inside it, over it, or against its first or last character. Every way of editing
    // the view asks this before it changes anything.
    bool edit_touches_locked_block(int start, int end) const;

    // The editor's standard context menu for a point of the view, with Cut, Delete and Paste turned
    // off where they would change the locked block.
    QMenu* create_context_menu(const QPoint& position);

    // What the line checks found in the whole text (lines on screen show where, with a tooltip).
    std::size_t line_errors() const;
    std::size_t line_warnings() const;

    static inline const QString LOCKED_BLOCK_TIP = QStringLiteral("Edit the profile to change these lines");

signals:
    // line_errors() or line_warnings() changed.
    void line_checks_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void repaint_cursor_area();
    void restart_blink();
    void append_slices(bool all);
    void place_cursor_after_load();
    void style_visible_blocks();
    // Whether the key would change the locked block.
    bool edits_locked_block(const QKeyEvent& key) const;
    // Whether the selection (or, without one, the insertion point) touches the locked block.
    bool selection_touches_locked_block() const;
    // Shows why an edit was refused, at the insertion cursor.
    void explain_refusal();
    void mark_locked_block();

    LineGroupLayout* layout_ = nullptr;
    HostsHighlighter* highlighter_ = nullptr;
    QRect painted_cursor_;
    QTimer blink_;
    bool cursor_shown_ = true;

    // The later slices of a load in progress, as UTF-8; each is released once it is in the document,
    // so the load never holds much more than the document it builds.
    std::deque<std::string> pending_;
    QTimer slice_timer_;
    bool appending_ = false;
    // When and where the last double click was, to tell a triple click.
    QElapsedTimer double_clicked_;
    QPoint double_click_at_;
    bool user_moved_cursor_ = false;
    bool block_locked_ = false;
    // A press inside a selection that touches the locked block: a drag from there may copy, never move.
    bool dragging_locked_selection_ = false;
    // locked_from() for the document's revision it was found at; the marker is looked for again after an edit.
    mutable int locked_revision_ = -1;
    mutable int locked_from_ = -1;
    mutable int locked_to_ = -1;
    void find_locked_block() const;
};

}  // namespace corvane::ui
