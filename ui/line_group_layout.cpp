// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/line_group_layout.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace corvane::ui {

LineGroupLayout::LineGroupLayout(QTextDocument* document) : QPlainTextDocumentLayout(document)
{
    // The base class sets every block back to one line when the text width is set (a font change, a
    // new view); it tells no one but through a full update, so the totals are compared then.
    connect(this, &QAbstractTextDocumentLayout::update, this, [this] {
        if (!changing_ && QPlainTextDocumentLayout::document()->lineCount() != counted_lines_)
            recount_after_relayout();
    });
}

int LineGroupLayout::lines_in(const QString& block_text)
{
    return 1 + int(std::count(block_text.cbegin(), block_text.cend(), QChar(QChar::LineSeparator)));
}

void LineGroupLayout::count_blocks(int first, int last)
{
    QTextDocument* doc = document();
    for (QTextBlock block = doc->findBlockByNumber(first); block.isValid() && block.blockNumber() <= last;
         block = block.next()) {
        const int lines = lines_in(block.text());
        if (block.lineCount() != lines)
            block.setLineCount(lines);
    }
}

void LineGroupLayout::recount_after_relayout()
{
    count_blocks(0, document()->blockCount() - 1);
    counted_lines_ = document()->lineCount();
    emit documentSizeChanged(documentSize());
}

void LineGroupLayout::documentChanged(int from, int removed, int added)
{
    changing_ = true;
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    changing_ = false;
    QTextDocument* doc = document();
    const int before = doc->lineCount();
    // The block after the inserted text changed too: a line break put in splits a block in two.
    const int end = std::clamp(from + added, 0, doc->characterCount() - 1);
    const int first = doc->findBlock(std::clamp(from, 0, end)).blockNumber();
    const int last = doc->findBlock(end).blockNumber();
    count_blocks(std::max(0, first), last < 0 ? doc->blockCount() - 1 : last);
    counted_lines_ = doc->lineCount();
    if (counted_lines_ != before)
        emit documentSizeChanged(documentSize());
    emit contents_counted(from, removed, added);
}

}  // namespace corvane::ui
