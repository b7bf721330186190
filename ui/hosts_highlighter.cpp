// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/hosts_highlighter.h"

#include "core/base/constants.h"
#include "core/text/text.h"
#include "ui/line_group_layout.h"
#include "ui/syntax_theme.h"
#include "ui/text_lines.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace corvane::ui {

namespace {

// Lines of styled blocks kept beyond the screen before they lose their colours: a few screenfuls,
// so scrolling back and forth a little costs nothing.
constexpr int STYLED_LINES_KEPT = 512;
constexpr int GENERATION_MASK = 0x3FFFFFFF;

QTextCharFormat coloured(const char* colour)
{
    QTextCharFormat format;
    format.setForeground(QColor(QString::fromLatin1(colour)));
    return format;
}

QTextCharFormat marked(bool warning)
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(QString::fromLatin1(warning ? theme::CHECK_WARNING : theme::CHECK_ERROR)));
    return format;
}

// Where each byte offset of a UTF-8 line falls in its UTF-16 form (the layout counts in UTF-16).
class Utf16Positions {
public:
    explicit Utf16Positions(std::string_view utf8)
    {
        if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return;
        at_.resize(utf8.size() + 1);
        int position = 0;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            for (std::size_t k = 0; k < length && i + k < utf8.size(); ++k)
                at_[i + k] = position;
            position += length == 4 ? 2 : 1;  // a surrogate pair
            i += length;
        }
        at_[utf8.size()] = position;
    }

    int operator()(std::size_t byte) const { return at_.empty() ? int(byte) : at_[byte]; }

private:
    std::vector<int> at_;
};

QList<QTextLayout::FormatRange> formats_of(std::string_view line, const std::vector<LineFinding>& findings)
{
    const Utf16Positions utf16(line);
    QList<QTextLayout::FormatRange> ranges;
    const auto add = [&](std::size_t start, std::size_t length, const QTextCharFormat& format) {
        if (length == 0)
            return;
        const int from = utf16(start);
        ranges.append({from, utf16(start + length) - from, format});
    };

    const std::string_view trimmed = trim(line);
    if (!trimmed.empty() && trimmed.front() == '#') {
        const auto at = static_cast<std::size_t>(trimmed.data() - line.data());
        const std::size_t marker_end = at + DISABLE_MARKER_PREFIX.size();
        const std::size_t close = trimmed.substr(0, DISABLE_MARKER_PREFIX.size()) == DISABLE_MARKER_PREFIX
                                      ? line.find("] ", marker_end)
                                      : std::string_view::npos;
        if (trimmed == BEGIN_MARKER || trimmed == END_MARKER) {
            add(at, trimmed.size(), coloured(theme::SYNTAX_BLOCK_MARKER));
        } else if (is_section_boundary(line)) {
            add(at, trimmed.size(), coloured(theme::SYNTAX_PROFILE_HEADER));
        } else if (close != std::string_view::npos) {
            // The marker, the profile it names, then the line it switched off.
            add(at, DISABLE_MARKER_PREFIX.size(), coloured(theme::SYNTAX_DISABLE_MARKER));
            add(marker_end, close - marker_end, coloured(theme::SYNTAX_DISABLED_BY));
            add(close, 2, coloured(theme::SYNTAX_DISABLE_MARKER));
            add(close + 2, line.size() - close - 2, coloured(theme::SYNTAX_COMMENT));
        } else {
            add(at, line.size() - at, coloured(theme::SYNTAX_COMMENT));
        }
    } else {
        bool address = true;
        for_each_field(line, [&](std::size_t start, std::size_t length) {
            add(start, length, coloured(address ? theme::SYNTAX_ADDRESS : theme::SYNTAX_HOST_NAME));
            address = false;
        });
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            add(hash, line.size() - hash, coloured(theme::SYNTAX_COMMENT));
    }
    // Later ranges are merged over earlier ones: the marks keep the colours under them.
    for (const LineFinding& finding : findings)
        add(finding.start, finding.length, marked(is_warning(finding.problem)));
    return ranges;
}

}  // namespace

namespace {

constexpr QChar LINE_SEPARATOR = QChar(QChar::LineSeparator);

// Calls visit(offset, text) for each line of a block (several when the load joined lines with U+2028).
template <typename Visit>
void for_each_line(const QString& block_text, bool joined, Visit&& visit)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype separator = joined ? block_text.indexOf(LINE_SEPARATOR, from) : -1;
        const qsizetype end = separator < 0 ? block_text.size() : separator;
        visit(int(from), QStringView(block_text).mid(from, end - from));
        if (separator < 0)
            return;
        from = separator + 1;
    }
}

// The lines of a document from one line on, as UTF-8, for the tally; marks each block it reads as
// needing its colours again.
class LineReader {
public:
    LineReader(const QTextDocument& document, int first_line) : joined_(lines_joined(document))
    {
        block_ = joined_ ? document.findBlockByLineNumber(first_line) : document.findBlockByNumber(first_line);
        if (!block_.isValid())
            block_ = document.firstBlock();
        load_block();
        for (int skip = joined_ ? first_line - block_.firstLineNumber() : 0; skip > 0 && next_start_ >= 0; --skip)
            advance_in_block();
    }

    std::string_view next()
    {
        if (next_start_ < 0) {
            block_ = block_.next();
            load_block();
        }
        const qsizetype separator = joined_ ? text_.indexOf(LINE_SEPARATOR, next_start_) : -1;
        const qsizetype end = separator < 0 ? text_.size() : separator;
        line_ = QStringView(text_).mid(next_start_, end - next_start_).toString().toStdString();
        next_start_ = separator < 0 ? -1 : separator + 1;
        return line_;
    }

private:
    void load_block()
    {
        text_ = block_.isValid() ? block_.text() : QString();
        next_start_ = 0;
        if (block_.isValid())
            block_.setUserState(-1);
    }

    void advance_in_block()
    {
        const qsizetype separator = text_.indexOf(LINE_SEPARATOR, next_start_);
        next_start_ = separator < 0 ? -1 : separator + 1;
    }

    bool joined_;
    QTextBlock block_;
    QString text_;
    qsizetype next_start_ = 0;
    std::string line_;
};

}  // namespace

HostsHighlighter::HostsHighlighter(QTextDocument& document, QObject* parent) : QObject(parent), document_(document)
{
    // Line numbers come from the layout's line counts, which include a change only once the layout has
    // seen it: the document's own contentsChange comes before that.
    auto* lines = qobject_cast<LineGroupLayout*>(document_.documentLayout());
    Q_ASSERT(lines != nullptr);
    if (lines != nullptr)
        connect(lines, &LineGroupLayout::contents_counted, this, &HostsHighlighter::on_contents_change);
    recount_all();
}

void HostsHighlighter::style(const QTextBlock& block)
{
    if (!block.isValid() || block.userState() == generation_)
        return;
    QList<QTextLayout::FormatRange> formats;
    const bool joined = lines_joined(document_);
    int line = joined ? block.firstLineNumber() : block.blockNumber();
    for_each_line(block.text(), joined, [&](int offset, QStringView text) {
        const std::string utf8 = text.toString().toStdString();
        for (QTextLayout::FormatRange range : formats_of(utf8, tally_.findings(std::size_t(line++), utf8))) {
            range.start += offset;
            formats.append(range);
        }
    });
    QTextLayout* layout = block.layout();
    if (layout->formats() != formats) {
        layout->setFormats(formats);
        // Lays the block out again with its new formats; no edit, so neither the modified flag nor
        // the undo history notices.
        restyling_ = true;
        document_.markContentsDirty(block.position(), block.length());
        restyling_ = false;
    }
    QTextBlock(block).setUserState(generation_);
    styled_.push_back(block.blockNumber());
    styled_lines_ += block.lineCount();
}

void HostsHighlighter::unstyle(QTextBlock block)
{
    // The block is off screen: it gives up its colours, and its laid-out lines rather than being
    // laid out again without them. Both come back when it is painted again.
    block.setUserState(-1);
    block.layout()->clearFormats();
    block.clearLayout();
}

void HostsHighlighter::forget_hidden(int first_visible, int last_visible)
{
    if (styled_lines_ < STYLED_LINES_KEPT)
        return;
    std::sort(styled_.begin(), styled_.end());
    styled_.erase(std::unique(styled_.begin(), styled_.end()), styled_.end());
    std::vector<int> kept;
    for (const int number : styled_) {
        if (number >= first_visible && number <= last_visible) {
            kept.push_back(number);
            continue;
        }
        if (const QTextBlock block = document_.findBlockByNumber(number); block.isValid())
            unstyle(block);
    }
    styled_ = std::move(kept);
    styled_lines_ = 0;
    for (const int number : styled_)
        styled_lines_ += document_.findBlockByNumber(number).lineCount();
}

QString HostsHighlighter::tooltip_at(const QTextBlock& block, int position) const
{
    if (!block.isValid())
        return {};
    QStringList texts;
    const bool joined = lines_joined(document_);
    int line = joined ? block.firstLineNumber() : block.blockNumber();
    for_each_line(block.text(), joined, [&](int offset, QStringView text) {
        const int number = line++;
        if (position < offset || position > offset + int(text.size()))
            return;
        const std::string utf8 = text.toString().toStdString();
        const Utf16Positions utf16(utf8);
        for (const LineFinding& finding : tally_.findings(std::size_t(number), utf8)) {
            const int at = position - offset;
            if (at >= utf16(finding.start) && at <= utf16(finding.start + finding.length))
                texts << QString::fromStdString(describe_finding(finding, utf8));
        }
    });
    return texts.join(QLatin1Char('\n'));
}

void HostsHighlighter::recount_all()
{
    tally_.clear();
    LineReader lines(document_, 0);
    tally_.replace_lines(0, 0, std::size_t(line_count(document_)), [&] { return lines.next(); });
    styled_.clear();
    styled_lines_ = 0;
    block_count_ = document_.blockCount();
}

void HostsHighlighter::on_contents_change(int position, int /*removed*/, int added)
{
    if (restyling_)
        return;
    // Which lines changed follows from where the change ends and from how the line count moved.
    const int total = line_count(document_);
    const auto old_total = int(tally_.line_count());
    const int end = std::min(position + added, document_.characterCount() - 1);
    const int first = line_at(document_, position).number;
    const int added_lines = line_at(document_, end).number - first + 1;
    const int removed_lines = added_lines - (total - old_total);
    const QTextBlock first_block = document_.findBlock(position);
    const int added_blocks = document_.findBlock(end).blockNumber() - first_block.blockNumber() + 1;
    const int removed_blocks = added_blocks - (document_.blockCount() - block_count_);
    if (!first_block.isValid() || removed_lines < 1 || first + removed_lines > old_total || removed_blocks < 1) {
        recount_all();
    } else {
        LineReader lines(document_, first);
        tally_.replace_lines(std::size_t(first), std::size_t(removed_lines), std::size_t(added_lines),
                             [&] { return lines.next(); });
        // Blocks after the change moved; those in it carry old colours until they are painted again.
        const int first_number = first_block.blockNumber();
        std::vector<int> kept;
        for (const int number : styled_) {
            if (number < first_number)
                kept.push_back(number);
            else if (number >= first_number + removed_blocks)
                kept.push_back(number + added_blocks - removed_blocks);
        }
        styled_ = std::move(kept);
        block_count_ = document_.blockCount();
    }

    if (tally_.repeat_generation() != repeat_generation_) {
        repeat_generation_ = tally_.repeat_generation();
        generation_ = (generation_ + 1) & GENERATION_MASK;
        emit restyle_needed();
    }
    if (tally_.errors() != last_errors_ || tally_.warnings() != last_warnings_) {
        last_errors_ = tally_.errors();
        last_warnings_ = tally_.warnings();
        emit counts_changed();
    }
}

}  // namespace corvane::ui
