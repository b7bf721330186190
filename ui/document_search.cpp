#include "document_search.h"

#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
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
    // The text is read in pieces of whole blocks through one cursor: a copy of each block would cost
    // an allocation per line, and one copy of the whole text would double its memory for a moment.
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
    if (!counted_) {
        matches_.clear();
        scan(0, document_.characterCount() - 1, [this](int position) {
            matches_.push_back(position);
            return false;
        });
        counted_ = true;
    }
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
    if (counted_) {
        if (matches_.empty())
            return -1;
        const auto found = std::lower_bound(matches_.begin(), matches_.end(), position);
        return found == matches_.end() ? matches_.front() : *found;
    }
    // From the start of the position's block, so a match the position lies in is seen whole.
    const int end = document_.characterCount() - 1;
    const int block_start = document_.findBlock(position).position();
    int hit = -1;
    const auto first_at_or_after = [&hit, position](int at) {
        if (at < position)
            return false;
        hit = at;
        return true;
    };
    if (scan(block_start, end, first_at_or_after))
        return hit;
    if (scan(0, std::min(end, block_start + document_.findBlock(position).length()), [&hit](int at) {
            hit = at;
            return true;
        }))
        return hit;
    // The whole text went by without a match: that is the count too.
    counted_ = !needle_.isEmpty();
    matches_.clear();
    return -1;
}

int DocumentSearch::previous_before(int position)
{
    if (counted_) {
        if (matches_.empty())
            return -1;
        const auto found = std::lower_bound(matches_.begin(), matches_.end(), position);
        return found == matches_.begin() ? matches_.back() : *(found - 1);
    }
    const int end = document_.characterCount() - 1;
    const auto last_before = [this](int from, int to, int limit) {
        // Pieces from to back to from, the last match starting before limit in the first piece holding one.
        while (to > from) {
            int start = document_.findBlock(std::max(from, to - PIECE_CHARS)).position();
            if (start >= to)
                start = document_.findBlock(to - 1).position();
            start = std::max(start, from);
            int hit = -1;
            scan(start, to, [&hit, limit](int at) {
                if (at >= limit)
                    return true;
                hit = at;
                return false;
            });
            if (hit >= 0)
                return hit;
            to = start;
        }
        return -1;
    };
    const QTextBlock block = document_.findBlock(position);
    const int block_end = std::min(end, block.position() + block.length());
    const int hit = last_before(0, block_end, position);
    return hit >= 0 ? hit : last_before(block.position(), end, end + 1);
}

int DocumentSearch::index_at(int position)
{
    const std::vector<int>& all = matches();
    const auto found = std::lower_bound(all.begin(), all.end(), position);
    return (found != all.end() && *found == position) ? int(found - all.begin()) : -1;
}

}  // namespace corvane::ui
