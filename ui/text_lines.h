// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QTextDocument;

namespace corvane::ui {

// The text's own lines in an editor's document: blocks, or, where a load joined lines into blocks
// (LineGroupLayout::lines_joined()), the pieces of blocks between U+2028. Line N is the text's line N
// either way, the line the save writes as line N.
struct TextLine {
    int number = 0;  // from 0
    int start = 0;   // document position of its first character
    QString text;    // without its separator
};

bool lines_joined(const QTextDocument& document);
int line_count(const QTextDocument& document);
// The line holding `position`.
TextLine line_at(const QTextDocument& document, int position);
// Line `number` (from 0), clamped to the document's lines.
TextLine line_number(const QTextDocument& document, int number);

}  // namespace corvane::ui
