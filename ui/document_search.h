// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QTextBlock;
class QTextDocument;

namespace corvane::ui {

// Every occurrence of one piece of text in a document, as document positions in order. The list
// costs one pass over the whole text when the query changes, and is then kept current through edits
// by searching again only the lines an edit touched, so stepping from match to match is a binary
// search however long the text.
class DocumentSearch final : public QObject {
    Q_OBJECT

public:
    explicit DocumentSearch(QTextDocument& document, QObject* parent = nullptr);

    void set_query(const QString& needle, Qt::CaseSensitivity sensitivity);
    const QString& needle() const { return needle_; }
    Qt::CaseSensitivity sensitivity() const { return sensitivity_; }
    int length() const { return int(needle_.size()); }

    // The start of every match, in document order; matches do not overlap.
    const std::vector<int>& matches();
    // Whether matches() is ready without a pass over the text.
    bool counted() const { return counted_; }
    // The first match at or after position, else the first of all (the search wraps); -1: none.
    int next_from(int position);
    // The last match starting before position, else the last of all; -1: none.
    int previous_before(int position);
    // The index in matches() of the match starting at position; -1: none.
    int index_at(int position);

    // Calls visit(position) for every match inside the block (for painting).
    template <typename Visit>
    void for_each_in_block(const QTextBlock& block, Visit&& visit) const;

signals:
    // The text or the query changed.
    void changed();

private:
    // Pieces of whole blocks of about this many characters are read at a time.
    static constexpr int PIECE_CHARS = 64 * 1024;
    // Edits larger than this (a load) make the list be built again from scratch when next needed.
    static constexpr int LARGE_EDIT_CHARS = 64 * 1024;

    void on_contents_change(int position, int removed, int added);
    // Calls visit(position) for every match in [from, to), both at block starts; stops when it returns true.
    // For the few lines an edit touched: it reads them without copying the rest of the text.
    template <typename Visit>
    bool scan(int from, int to, Visit&& visit) const;
    int piece_end(int from, int end) const;

    QTextDocument& document_;
    QString needle_;
    Qt::CaseSensitivity sensitivity_ = Qt::CaseInsensitive;
    std::vector<int> matches_;
    bool counted_ = false;
};

}  // namespace corvane::ui

#include <QTextBlock>

template <typename Visit>
void corvane::ui::DocumentSearch::for_each_in_block(const QTextBlock& block, Visit&& visit) const
{
    if (needle_.isEmpty())
        return;
    const QString text = block.text();
    for (qsizetype at = text.indexOf(needle_, 0, sensitivity_); at >= 0;
         at = text.indexOf(needle_, at + needle_.size(), sensitivity_))
        visit(block.position() + int(at));
}
