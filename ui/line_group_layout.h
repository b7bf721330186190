// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPlainTextDocumentLayout>

namespace corvane::ui {

// The plain-text layout for a document that may hold several lines in one block, separated by
// U+2028 (a long text is loaded that way: each block costs the document more than the characters of
// a typical hosts line). Without wrapping, a block shows one line per separator plus one; this layout
// keeps every block's line count at that figure even before the block is laid out, so scrolling, the
// view's height and QTextDocument::findBlockByLineNumber() count the lines shown everywhere.
class LineGroupLayout final : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    explicit LineGroupLayout(QTextDocument* document);

    // How many lines a block's text shows.
    static int lines_in(const QString& block_text);

    // Whether U+2028 separates the text's own lines, because a load joined them into blocks with it.
    // Otherwise each block is one line of the text, and a U+2028 in it is a character of that line
    // (which the view still shows as a break).
    bool lines_joined() const { return lines_joined_; }
    void set_lines_joined(bool joined) { lines_joined_ = joined; }

signals:
    // As QTextDocument::contentsChange, but sent once the line counts include the change, so line
    // numbers can be taken from the document.
    void contents_counted(int position, int removed, int added);

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    void count_blocks(int first, int last);
    void recount_after_relayout();

    int counted_lines_ = -1;
    bool lines_joined_ = false;
    bool changing_ = false;
};

}  // namespace corvane::ui
