// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/line_check_tally.h"

#include <QObject>
#include <QString>
#include <QTextBlock>

#include <string>
#include <vector>

class QTextDocument;

namespace corvane::ui {

// Colours and line-check marks for a hosts text, applied only to the blocks its view asks for (the
// ones on screen), so neither a 200,000-line load nor a keystroke styles more than a screenful. The
// line checks themselves follow every change of the document, a changed block at a time.
class HostsHighlighter final : public QObject {
    Q_OBJECT

public:
    // The document must be laid out by a LineGroupLayout, which tells when line numbers are current.
    explicit HostsHighlighter(QTextDocument& document, QObject* parent = nullptr);

    // Gives the block its colours and marks (each of its lines, when U+2028 joins several) unless it
    // already has them for its current text. Call it for each block about to be painted.
    void style(const QTextBlock& block);
    // Takes the colours (and laid-out lines) away from styled blocks outside [first_visible,
    // last_visible] once many lines' worth have gathered, so scrolling through a long text keeps only
    // a few screenfuls styled.
    void forget_hidden(int first_visible, int last_visible);

    std::size_t errors() const { return tally_.errors(); }
    std::size_t warnings() const { return tally_.warnings(); }
    // What the line checks say about the character at `position` in the block; empty when nothing.
    QString tooltip_at(const QTextBlock& block, int position) const;

signals:
    // The numbers of errors or warnings changed.
    void counts_changed();
    // Marks of blocks that were styled before may have changed: the view should paint again.
    void restyle_needed();

private:
    void on_contents_change(int position, int removed, int added);
    void recount_all();
    void unstyle(QTextBlock block);

    QTextDocument& document_;
    LineCheckTally tally_;
    // The userState of a styled block: the generation its marks were made in. A block whose text
    // changed gets -1; a new generation starts when a repeated name elsewhere may change its marks.
    int generation_ = 0;
    std::uint64_t repeat_generation_ = 0;
    std::vector<int> styled_;  // numbers of the blocks that were styled
    int styled_lines_ = 0;     // their lines, roughly: edits move blocks without counting again
    int block_count_ = 0;      // as the tally last saw the document
    bool restyling_ = false;
    std::size_t last_errors_ = 0;
    std::size_t last_warnings_ = 0;
};

}  // namespace corvane::ui
