// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/text_lines.h"

#include "ui/line_group_layout.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace corvane::ui {

namespace {

// Finds the text's own lines in a document by position or by number. When lines_joined() is false,
// one block is one line; otherwise a block can hold several, and line_in_block() cuts the wanted
// one out at its separators. Each result copies its text, so an edit to the document makes it
// stale.
constexpr QChar SEPARATOR = QChar(QChar::LineSeparator);

// The `index`-th line (from 0) of a block, clamped to the block's lines.
TextLine line_in_block(const QTextBlock& block, int index)
{
    const QString text = block.text();
    qsizetype from = 0;
    int at = 0;
    for (; at < index; ++at) {
        const qsizetype separator = text.indexOf(SEPARATOR, from);
        if (separator < 0)
            break;
        // For "ab", a separator and "cd" with index 1, the separator is at 2, so the line starts
        // at 3.
        from = separator + 1;
    }
    const qsizetype separator = text.indexOf(SEPARATOR, from);
    const qsizetype end = separator < 0 ? text.size() : separator;
    return {block.firstLineNumber() + at, block.position() + int(from), text.mid(from, end - from)};
}

}  // namespace

bool lines_joined(const QTextDocument& document)
{
    const auto* layout = qobject_cast<const LineGroupLayout*>(document.documentLayout());
    return layout != nullptr && layout->lines_joined();
}

int line_count(const QTextDocument& document)
{
    // At least 1, so that line_number() never clamps to an upper bound below 0.
    return lines_joined(document) ? std::max(1, document.lineCount()) : document.blockCount();
}

TextLine line_at(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(std::clamp(position, 0, document.characterCount() - 1));
    if (!lines_joined(document))
        return {block.blockNumber(), block.position(), block.text()};
    const QString text = block.text();
    const int in_block = std::clamp(position - block.position(), 0, int(text.size()));
    // A position on a separator belongs to the line it ends: in the example "ab", separator, "cd",
    // position 2 counts no separators and position 3 counts one.
    const auto index = int(std::count(text.cbegin(), text.cbegin() + in_block, SEPARATOR));
    return line_in_block(block, index);
}

TextLine line_number(const QTextDocument& document, int number)
{
    const int clamped = std::clamp(number, 0, line_count(document) - 1);
    if (!lines_joined(document)) {
        const QTextBlock block = document.findBlockByNumber(clamped);
        return {clamped, block.position(), block.text()};
    }
    QTextBlock block = document.findBlockByLineNumber(clamped);
    if (!block.isValid())
        block = document.lastBlock();
    return line_in_block(block, clamped - block.firstLineNumber());
}

}  // namespace corvane::ui
