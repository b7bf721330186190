// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/document_search.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace corvane::ui {

DocumentSearch::DocumentSearch(QTextDocument& document, QObject* parent) : QObject(parent), document_(document)
{
    // A document reports its changes only once it has a layout; an editor's always has one.
    document_.documentLayout();
    connect(&document_, &QTextDocument::contentsChange, this, &DocumentSearch::on_contents_change);
}

void DocumentSearch::set_query(const QString& needle, Qt::CaseSensitivity sensitivity)
{
    if (needle == needle_ && sensitivity == sensitivity_)
        return;
    // A longer query is found nowhere the shorter one was not: typing on after "No results" costs nothing.
    const bool still_none = counted_ && matches_.empty() && !needle_.isEmpty() && sensitivity == sensitivity_ &&
                            needle.contains(needle_, sensitivity);
    needle_ = needle;
    sensitivity_ = sensitivity;
    counted_ = still_none;
    matches_.clear();
    emit changed();
}

int DocumentSearch::piece_end(int from, int end) const
{
    const int to = std::min(end, from + PIECE_CHARS);
    if (to >= end)
        return end;
    // At a block's start, so no match is cut; a single block longer than a piece is read whole.
    const QTextBlock block = document_.findBlock(to);
    return block.position() > from ? block.position() : std::min(end, block.position() + block.length());
}

template <typename Visit>
bool DocumentSearch::scan(int from, int to, Visit&& visit) const
{
    if (needle_.isEmpty())
        return false;
    // Read in pieces of whole blocks through one cursor, so a small edit copies only its own lines.
    // Positions in a piece map one to one onto the document's, block separators included, and since a
    // needle never holds a separator no match crosses a piece's end.
    QTextCursor cursor(&document_);
    for (int start = from; start < to;) {
        const int stop = piece_end(start, to);
        cursor.setPosition(start);
        cursor.setPosition(stop, QTextCursor::KeepAnchor);
        const QString piece = cursor.selectedText();
        for (qsizetype at = piece.indexOf(needle_, 0, sensitivity_); at >= 0;
             at = piece.indexOf(needle_, at + needle_.size(), sensitivity_)) {
            if (visit(start + int(at)))
                return true;
        }
        start = stop;
    }
    return false;
}

const std::vector<int>& DocumentSearch::matches()
{
    if (counted_)
        return matches_;
    matches_.clear();
    counted_ = true;
    if (needle_.isEmpty())
        return matches_;
    // One copy of the whole text, dropped at once: every other way to read a document goes through
    // its pieces one lookup at a time (two per line), about five times slower on a long block list.
    // Positions in the copy are the document's, block separators included.
    const QString text = document_.toRawText();
    for (qsizetype at = text.indexOf(needle_, 0, sensitivity_); at >= 0;
         at = text.indexOf(needle_, at + needle_.size(), sensitivity_))
        matches_.push_back(int(at));
    return matches_;
}

void DocumentSearch::on_contents_change(int position, int removed, int added)
{
    if (removed == 0 && added == 0)
        return;  // a format change: no character moved
    const int end = document_.characterCount() - 1;
    if (counted_ && (removed > LARGE_EDIT_CHARS || added > LARGE_EDIT_CHARS || position + added > end)) {
        counted_ = false;
        matches_.clear();
    }
    if (counted_) {
        // Only the blocks the edit touched are searched again; the matches after them move along.
        const int from = document_.findBlock(position).position();
        const QTextBlock last = document_.findBlock(position + added);
        const int to = std::min(end, last.position() + last.length());
        const int shift = added - removed;
        const auto first_gone = std::lower_bound(matches_.begin(), matches_.end(), from);
        const auto first_kept = std::lower_bound(first_gone, matches_.end(), to - shift);
        std::vector<int> found;
        scan(from, to, [&found](int at) {
            found.push_back(at);
            return false;
        });
        std::for_each(first_kept, matches_.end(), [shift](int& at) { at += shift; });
        const auto insert_at = matches_.erase(first_gone, first_kept);
        matches_.insert(insert_at, found.begin(), found.end());
    }
    emit changed();
}

int DocumentSearch::next_from(int position)
{
    const std::vector<int>& all = matches();
    if (all.empty())
        return -1;
    const auto found = std::lower_bound(all.begin(), all.end(), position);
    return found == all.end() ? all.front() : *found;
}

int DocumentSearch::previous_before(int position)
{
    const std::vector<int>& all = matches();
    if (all.empty())
        return -1;
    const auto found = std::lower_bound(all.begin(), all.end(), position);
    return found == all.begin() ? all.back() : *(found - 1);
}

int DocumentSearch::index_at(int position)
{
    const std::vector<int>& all = matches();
    const auto found = std::lower_bound(all.begin(), all.end(), position);
    return (found != all.end() && *found == position) ? int(found - all.begin()) : -1;
}

}  // namespace corvane::ui
