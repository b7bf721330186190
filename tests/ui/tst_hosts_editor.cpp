// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The editor widget on its own: sideways scrolling without wrapping, and loading large texts in slices.
#include "ui/go_to_line.h"
#include "ui/hosts_editor.h"
#include "ui/syntax_theme.h"
#include "ui/text_lines.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include <random>

using corvane::ui::HostsEditor;

namespace {

// Each line ends in a line feed, so with one block for each line, count lines make count + 1
// blocks, the last one empty. numbered_lines(2) gives host-0, host-1 and an empty third block. No
// two lines share a name, so this text brings no repeated names into the checks.
QString numbered_lines(int count)
{
    QString text;
    for (int n = 0; n < count; ++n)
        text += QStringLiteral("0.0.0.0 host-%1.test\n").arg(n);
    return text;
}

}  // namespace

// Each test makes its own HostsEditor, so no text or undo history passes from one to the next. A
// slot ending in _data fills the table for the slot of the same name without that ending, and
// QtTest runs the latter once for each row. In a long text the lines after the first slice share
// blocks, so line numbers and block numbers part there and the tests have to say which one they
// mean.
class HostsEditorTest final : public QObject {
    Q_OBJECT

private slots:
    void cursor_on_a_long_line_scrolls_sideways();
    void short_text_loads_in_one_step_data();
    void short_text_loads_in_one_step();
    void long_text_shows_its_start_then_fills_in();
    void reading_the_text_completes_the_load();
    void a_new_load_drops_the_old_slices();
    void typing_during_the_load_stays_where_the_user_put_it_data();
    void typing_during_the_load_stays_where_the_user_put_it();
    void saved_text_keeps_every_byte_data();
    void saved_text_keeps_every_byte();
    void fields_get_their_colours_data();
    void fields_get_their_colours();
    void only_the_lines_on_screen_are_styled();
    void check_counts_follow_the_typing();
    void a_marked_field_tells_why();
    void joined_lines_are_lines_to_the_user();
    void edits_across_joined_lines_keep_the_counts_data();
    void edits_across_joined_lines_keep_the_counts();
};

namespace {

// Enough lines for a first slice and a few later ones; line feeds kept with carriage returns and
// other separators where a slice could end.
QString long_text()
{
    // The part after the first slice is longer than two slices, so the load can't be over when
    // load() returns. The last line has no line feed, and the one carriage return makes the loaded
    // text one character shorter than this string.
    return numbered_lines(HostsEditor::FIRST_SLICE_LINES + 2 * HostsEditor::SLICE_LINES + 7) +
           QStringLiteral("10.0.0.1\u00a0crlf.test\r\n10.0.0.2 last.test");
}

}  // namespace

void HostsEditorTest::cursor_on_a_long_line_scrolls_sideways()
{
    HostsEditor editor;
    editor.resize(300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QString long_line = QStringLiteral("0.0.0.0 ") + QString(400, QLatin1Char('a')) + QStringLiteral(".test");
    editor.load(numbered_lines(50) + long_line + QLatin1Char('\n'));

    // Narrower, then wider again: the width changes must not cost the sideways scrolling.
    editor.resize(200, 200);
    editor.resize(260, 180);
    // Lets the events of both resizes run before the cursor moves, so the scrolling below is
    // measured at the final width.
    QCoreApplication::processEvents();

    QTextCursor cursor(editor.document()->findBlockByNumber(50));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    QTRY_VERIFY(editor.horizontalScrollBar()->value() > 0);
    // A scroll bar that moved is not enough: the caret itself has to be inside the visible part.
    QVERIFY(editor.viewport()->rect().contains(editor.cursorRect().center()));

    cursor.movePosition(QTextCursor::StartOfBlock);
    editor.setTextCursor(cursor);
    // Back at the start of the line the view has to return all the way to 0, not merely far enough
    // to show the caret.
    QTRY_COMPARE(editor.horizontalScrollBar()->value(), 0);
    QVERIFY(editor.viewport()->rect().contains(editor.cursorRect().center()));
}

void HostsEditorTest::short_text_loads_in_one_step_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("empty") << QString();
    QTest::addRow("one line") << QStringLiteral("10.0.0.1 api.test");
    // The upper edge of a load in one step: the final line feed opens an empty block after these
    // lines, and that must not count as a line left over for a second slice.
    QTest::addRow("first slice exactly") << numbered_lines(HostsEditor::FIRST_SLICE_LINES);
}

void HostsEditorTest::short_text_loads_in_one_step()
{
    QFETCH(QString, text);
    HostsEditor editor;
    // Gives the second load something to replace. Neither the text nor the undo history may keep a
    // trace of these lines.
    editor.load(QStringLiteral("old\nlines\n"));
    editor.load(text);
    // No event has run since load(), so the text must be complete when load() returns.
    QVERIFY(!editor.loading());
    QCOMPARE(editor.whole_text(), text);
    QCOMPARE(editor.textCursor().position(), text.size());
    QVERIFY(!editor.document()->isUndoAvailable());
}

void HostsEditorTest::long_text_shows_its_start_then_fills_in()
{
    HostsEditor editor;
    editor.resize(300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QString text = long_text();
    editor.load(text);
    editor.document()->setModified(false);  // as the App does after every load

    QVERIFY(editor.loading());
    // The extra block is the empty one opened by the slice's last line feed; the next slice goes
    // in there.
    QCOMPARE(editor.blockCount(), HostsEditor::FIRST_SLICE_LINES + 1);
    QCOMPARE(editor.verticalScrollBar()->value(), 0);  // in blocks: the first line is at the top
    // QTRY_VERIFY keeps the event loop running while it waits, and the remaining slices come in
    // meanwhile.
    QTRY_VERIFY(!editor.loading());

    // The same lines as a load in one step, with lines after the first slice joined into blocks.
    QTextDocument whole;
    // A plain document makes one block of each line, so its block count is the line count the
    // editor has to report.
    whole.setPlainText(text);
    QVERIFY(editor.grouped());
    QCOMPARE(corvane::ui::line_count(*editor.document()), whole.blockCount());
    // The raw text has a paragraph separator between blocks and a line separator between lines
    // joined in one block. Turning the latter into the former leaves a difference only where the
    // text differs. Raw text also keeps the no-break space, which toPlainText() would turn into a
    // plain space.
    QCOMPARE(editor.document()->toRawText().replace(QChar::LineSeparator, QChar::ParagraphSeparator),
             whole.toRawText());
    // The first slice has a block for each line. All later lines together may add fewer blocks
    // than a tenth of the line count, which holds only if they are joined.
    QVERIFY(editor.blockCount() < HostsEditor::FIRST_SLICE_LINES + whole.blockCount() / 10);
    // characterCount() includes the separator that ends the last block, so one less is the last
    // position a cursor can have. The cursor is at the end although the view still shows the top.
    QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
    QCOMPARE(editor.verticalScrollBar()->value(), 0);  // in blocks: the first line is at the top
    QVERIFY(!editor.document()->isUndoAvailable());
    QVERIFY(!editor.document()->isModified());
}

void HostsEditorTest::reading_the_text_completes_the_load()
{
    HostsEditor editor;
    const QString text = long_text();
    editor.load(text);
    QVERIFY(editor.loading());
    // Loading turns the CR LF pair into one line feed; the no-break space stays as it is.
    const QString expected = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // No event loop has run since load(), so no slice can have come in on its own: the call has to
    // bring in the rest before it gives the text.
    QCOMPARE(QString::fromStdString(editor.whole_text_utf8()), expected);
    QVERIFY(!editor.loading());
    QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
}

void HostsEditorTest::a_new_load_drops_the_old_slices()
{
    HostsEditor editor;
    editor.load(long_text());
    // Ten lines more than the first slice, so this load is cut short as well, and the third one
    // has two unfinished loads before it.
    const QString second = numbered_lines(HostsEditor::FIRST_SLICE_LINES + 10);
    editor.load(second);
    editor.load(QStringLiteral("10.0.0.3 short.test"));
    QVERIFY(!editor.loading());
    QTest::qWait(0);  // a slice left queued would run here
    QCoreApplication::processEvents();
    // A slice left from either earlier load would show up here as extra lines.
    QCOMPARE(editor.whole_text(), QStringLiteral("10.0.0.3 short.test"));
}

void HostsEditorTest::typing_during_the_load_stays_where_the_user_put_it_data()
{
    QTest::addColumn<bool>("at_partial_end");
    QTest::addRow("at the start") << false;
    QTest::addRow("at the end of the lines in so far") << true;
}

void HostsEditorTest::typing_during_the_load_stays_where_the_user_put_it()
{
    QFETCH(bool, at_partial_end);
    HostsEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QString text = long_text();
    editor.load(text);
    // Taken before any event runs, while the document ends with the first slice. The end is then
    // the empty block that the next slice will fill.
    const int typed_at = at_partial_end ? editor.document()->characterCount() - 1 : 0;
    QTextCursor cursor(editor.document());
    cursor.setPosition(typed_at);
    editor.setTextCursor(cursor);
    QTest::keyClicks(&editor, QStringLiteral("#x"));
    QVERIFY(editor.document()->isModified());

    QTRY_VERIFY(!editor.loading());
    // Two characters were typed, so the caret is two further on. Slices added at or after it must
    // not push it along.
    QCOMPARE(editor.textCursor().position(), typed_at + 2);
    QString expected = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.insert(typed_at, QStringLiteral("#x"));
    QCOMPARE(editor.whole_text(), expected);
    // The end of the load must not clear the mark that the typing set.
    QVERIFY(editor.document()->isModified());
    // Undo never takes away loaded lines.
    editor.undo();
    // The one character less is the carriage return dropped on loading, so the bound is the full
    // loaded text without the typed characters.
    QVERIFY(editor.whole_text().size() >= text.size() - 1);
}

void HostsEditorTest::saved_text_keeps_every_byte_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QByteArray>("saved");
    // Each pair is what is loaded and what must be saved. They differ in the CRLF row alone, where
    // CR LF and a lone CR both become a line feed.
    const QList<std::pair<QByteArray, QByteArray>> rows = {
        {"10.0.0.1 a.test\n10.0.0.2 b.test", "10.0.0.1 a.test\n10.0.0.2 b.test"},
        {"\n\n10.0.0.1 a.test\n\n", "\n\n10.0.0.1 a.test\n\n"},
        {"10.0.0.1 a.test\r\n10.0.0.2 b.test\r10.0.0.3 c.test\r\n",
         "10.0.0.1 a.test\n10.0.0.2 b.test\n10.0.0.3 c.test\n"},
        {"# 此区块 — café 🖥️\n10.0.0.1 xn--caf-dma.test",
         "# 此区块 — café 🖥️\n10.0.0.1 xn--caf-dma.test"},
        {"10.0.0.1\u00a0a.test\u2028# kept\n", "10.0.0.1\u00a0a.test\u2028# kept\n"},
    };
    // Matched to rows by index, so a new row needs its name at the same place here.
    const QList<const char*> names = {"no final line feed", "blank lines at both ends", "CRLF and lone CR", "non-ASCII",
                                      "no-break space and line separator"};
    // Kept out of rows because the loop for long texts below would gain nothing from an empty
    // piece.
    QTest::addRow("empty") << QByteArray() << QByteArray();
    for (qsizetype row = 0; row < rows.size(); ++row)
        QTest::addRow("%s", names[row]) << rows[row].first << rows[row].second;
    // The same after the first slice, where lines are joined into blocks (or, with a line separator of
    // the user's own in the text, are not).
    const QByteArray head = numbered_lines(HostsEditor::FIRST_SLICE_LINES + 5).toUtf8();
    // More lines than two full blocks hold, so the two copies of the row's text are kept well
    // apart.
    const QByteArray middle = numbered_lines(2 * HostsEditor::LINES_PER_BLOCK + 3).toUtf8();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // The row's text stands once in the middle, with a line feed after it, and once at the
        // very end. So blank lines, or a missing final line feed, are tried both between other
        // lines and at the end of the text.
        QTest::addRow("long, %s", names[row]) << head + rows[row].first + "\n" + middle + rows[row].first
                                              << head + rows[row].second + "\n" + middle + rows[row].second;
    }
}

// The save builds its UTF-8 block by block; it must give what the whole text gave before.
void HostsEditorTest::saved_text_keeps_every_byte()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QByteArray, saved);
    HostsEditor editor;
    // The length is passed along, so the view covers exactly the loaded bytes and does not depend
    // on a closing zero.
    editor.load_utf8(std::string_view(loaded.constData(), std::size_t(loaded.size())));
    QCOMPARE(QByteArray::fromStdString(editor.whole_text_utf8()), saved);
    QCOMPARE(editor.whole_text().toUtf8(), saved);
}

namespace {

// The colour the layout gives the character at `position` of the block, by the last range over it.
QString colour_at(const QTextBlock& block, int position)
{
    // Stays empty when no range with a foreground covers the position, so a comparison with a
    // colour then fails.
    QString colour;
    // Ranges count UTF-16 units from the start of the block and leave out their end: start 4 with
    // length 3 covers 4, 5 and 6. A later range wins over an earlier one. The name is put in upper
    // case because QColor gives hex digits in lower case.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush))
            colour = range.format.foreground().color().name(QColor::HexRgb).toUpper();
    }
    return colour;
}

// Walks the ranges as colour_at does. A range that sets no underline style is passed over, so one
// that sets just a colour doesn't hide an underline found before it.
QTextCharFormat::UnderlineStyle underline_at(const QTextBlock& block, int position)
{
    QTextCharFormat::UnderlineStyle style = QTextCharFormat::NoUnderline;
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length &&
            range.format.hasProperty(QTextFormat::TextUnderlineStyle))
            style = range.format.underlineStyle();
    }
    return style;
}

// The lines get their styles when they are painted, and repaint() paints at once where update()
// would wait for the event loop. A QVERIFY that fails here records the failure but returns from
// this helper only, so the calling test goes on.
void show_painted(HostsEditor& editor)
{
    editor.resize(400, 240);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.viewport()->repaint();
}

}  // namespace

void HostsEditorTest::fields_get_their_colours_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("colour");
    using namespace corvane::ui::theme;
    // colour_at gives upper case, so the expected colour is brought to the same form.
    const auto colour = [](const char* name) { return QString::fromLatin1(name).toUpper(); };
    QTest::addRow("address") << "10.0.0.1 api.test"
                             << "10.0.0.1" << colour(SYNTAX_ADDRESS);
    QTest::addRow("host name") << "10.0.0.1 api.test"
                               << "api.test" << colour(SYNTAX_HOST_NAME);
    QTest::addRow("trailing comment") << "10.0.0.1 api.test # note"
                                      << "# note" << colour(SYNTAX_COMMENT);
    QTest::addRow("comment line") << "  # 10.0.0.1 api.test"
                                  << "api.test" << colour(SYNTAX_COMMENT);
    QTest::addRow("disable marker") << "# [DisabledBy:Dev] 10.0.0.1 api.test"
                                    << "[DisabledBy:" << colour(SYNTAX_DISABLE_MARKER);
    // The test looks for the last occurrence of the field in the line. Here "Dev" is found at 14,
    // right after "# [DisabledBy:", and the rows before and after take the other two colours of
    // the same line.
    QTest::addRow("profile the marker names") << "# [DisabledBy:Dev] 10.0.0.1 api.test"
                                              << "Dev" << colour(SYNTAX_DISABLED_BY);
    QTest::addRow("switched-off line") << "# [DisabledBy:Dev] 10.0.0.1 api.test"
                                       << "api.test" << colour(SYNTAX_COMMENT);
    QTest::addRow("begin marker") << "# === BEGIN CORVANE PROFILES ==="
                                  << "BEGIN" << colour(SYNTAX_BLOCK_MARKER);
    QTest::addRow("end marker") << "# === END CORVANE PROFILES ==="
                                << "END" << colour(SYNTAX_BLOCK_MARKER);
    QTest::addRow("profile header") << "# [Profile: Dev]"
                                    << "Dev" << colour(SYNTAX_PROFILE_HEADER);
    // The picture takes three UTF-16 units and more bytes in UTF-8, so x is at 26 in the QString
    // but at byte 34. Ranges worked out in bytes and not converted would miss it.
    QTest::addRow("after non-ASCII") << "10.0.0.1 ok.test # 注释 🖥️ x"
                                     << "x" << colour(SYNTAX_COMMENT);
}

void HostsEditorTest::fields_get_their_colours()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QFETCH(QString, colour);
    HostsEditor editor;
    editor.load(line);
    editor.document()->setModified(false);  // as the App does after every load
    show_painted(editor);
    // The text is a single line, so an index into the line is also a position in the block.
    const QTextBlock block = editor.document()->firstBlock();
    QCOMPARE(colour_at(block, int(line.lastIndexOf(field))), colour);
    QVERIFY(!editor.document()->isModified());
}

// A long text is styled only where it is seen, and the styling is no edit: nothing to save or undo.
void HostsEditorTest::only_the_lines_on_screen_are_styled()
{
    HostsEditor editor;
    editor.load(numbered_lines(3 * HostsEditor::FIRST_SLICE_LINES));
    editor.document()->setModified(false);
    show_painted(editor);
    QTRY_VERIFY(!editor.loading());
    editor.viewport()->repaint();

    QTextDocument& doc = *editor.document();
    const int far = 2 * HostsEditor::FIRST_SLICE_LINES;
    // This line lies past the first slice, where a block number is no line number, so the block is
    // found through the start of the line.
    const QTextBlock far_block = doc.findBlock(corvane::ui::line_number(doc, far).start);
    QVERIFY(!doc.firstBlock().layout()->formats().isEmpty());
    QVERIFY(far_block.layout()->formats().isEmpty());

    QTextCursor cursor(far_block);
    editor.setTextCursor(cursor);
    editor.centerCursor();
    // The jump alone is not tested: the block must have its styles once the view that shows it has
    // been painted.
    editor.viewport()->repaint();
    QVERIFY(!far_block.layout()->formats().isEmpty());

    // Scrolling through the text leaves only a few screenfuls styled.
    for (int line = 0; line < corvane::ui::line_count(doc); line += 20) {
        QTextCursor at(&doc);
        at.setPosition(corvane::ui::line_number(doc, line).start);
        editor.setTextCursor(at);
        editor.viewport()->repaint();
    }
    int styled = 0;
    // Counts blocks, not lines: a joined block with any styled line adds one.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        styled += block.layout()->formats().isEmpty() ? 0 : 1;
    QVERIFY2(styled < 1000, qPrintable(QString::number(styled)));

    QVERIFY(!doc.isModified());
    QVERIFY(!doc.isUndoAvailable());
}

void HostsEditorTest::check_counts_follow_the_typing()
{
    HostsEditor editor;
    // Enough lines that a recount on every keystroke would show; the last ones carry no problem.
    editor.load(QStringLiteral("10.0.0.1 a.test\n10.0.0.2 b.test\n") +
                numbered_lines(3 * HostsEditor::FIRST_SLICE_LINES));
    show_painted(editor);
    QTRY_VERIFY(!editor.loading());
    QCOMPARE(editor.line_errors(), std::size_t(0));
    QCOMPARE(editor.line_warnings(), std::size_t(0));
    QSignalSpy changed(&editor, &HostsEditor::line_checks_changed);

    QTextCursor cursor(editor.document()->firstBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    QTest::keyClicks(&editor, QStringLiteral(" b.test"));  // b.test twice in this profile
    // Both places where the name stands are counted, the one just typed and the one on the next
    // line, hence two and not one.
    QCOMPARE(editor.line_warnings(), std::size_t(2));
    QTest::keyClicks(&editor, QStringLiteral(" x..y"));
    QCOMPARE(editor.line_errors(), std::size_t(1));
    // The cursor is at the end of the first line, so the new line comes in as block 1 and the old
    // second line moves to block 2.
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, QStringLiteral("10.0.0.9"));  // an address without a name
    QCOMPARE(editor.line_errors(), std::size_t(2));
    QVERIFY(changed.count() >= 3);

    // The repeat shows on the line that was there before, once it is painted.
    editor.viewport()->repaint();
    const QTextBlock second = editor.document()->findBlockByNumber(2);
    QCOMPARE(second.text(), QStringLiteral("10.0.0.2 b.test"));
    // The address has 8 characters and a space follows, so 9 is the first character of b.test.
    QCOMPARE(underline_at(second, 9), QTextCharFormat::WaveUnderline);

    for (int n = 0; n < 14; ++n)
        QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(editor.document()->firstBlock().text(), QStringLiteral("10.0.0.1 a.test b.test"));
    QCOMPARE(editor.line_errors(), std::size_t(0));
    QCOMPARE(editor.line_warnings(), std::size_t(2));
    // The load can't be undone, so this ends at the loaded text. The counts have to follow undo
    // just as they follow typing.
    while (editor.document()->isUndoAvailable())
        editor.undo();
    QCOMPARE(editor.document()->firstBlock().text(), QStringLiteral("10.0.0.1 a.test"));
    QCOMPARE(editor.line_errors(), std::size_t(0));
    QCOMPARE(editor.line_warnings(), std::size_t(0));
    editor.viewport()->repaint();
    // With the typed line gone, the old second line is block 1 again.
    QCOMPARE(underline_at(editor.document()->findBlockByNumber(1), 9), QTextCharFormat::NoUnderline);
}

void HostsEditorTest::a_marked_field_tells_why()
{
    HostsEditor editor;
    editor.load(QStringLiteral("10.0.0.1 api.test\n300.0.0.1 bad.test\n"));
    show_painted(editor);
    const QTextBlock bad = editor.document()->findBlockByNumber(1);
    QCOMPARE(underline_at(bad, 0), QTextCharFormat::WaveUnderline);
    QCOMPARE(underline_at(bad, 10), QTextCharFormat::NoUnderline);
    QCOMPARE(editor.line_errors(), std::size_t(1));

    QTextCursor cursor(bad);
    cursor.setPosition(bad.position() + 2);
    // Asks for the place of a cursor of its own, so the editor's caret stays where it is.
    const QPoint point = editor.cursorRect(cursor).center();
    QHelpEvent help(QEvent::ToolTip, point, editor.viewport()->mapToGlobal(point));
    // Sent straight to the viewport, so the test need not wait for the mouse to rest there.
    QCoreApplication::sendEvent(editor.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("\"300.0.0.1\" is no IPv4 or IPv6 address")),
             qPrintable(QToolTip::text()));
}

namespace {

// A long text whose later lines are joined into blocks, with problems here and there: a bad address
// every 37th line and a repeated name every 53rd.
QString text_with_problems(int lines)
{
    QString text;
    for (int n = 0; n < lines; ++n) {
        if (n % 37 == 36)
            text += QStringLiteral("999.1.1.%1 bad-%1.test\n").arg(n);
        else if (n % 53 == 52)
            text += QStringLiteral("0.0.0.0 twice.test\n");
        else
            text += QStringLiteral("0.0.0.0 host-%1.test\n").arg(n);
    }
    return text;
}

void doc_loaded_unmodified(HostsEditor& editor)
{
    editor.document()->setModified(false);  // as the App does after every load
}

QString line_of(const QString& text, int number)
{
    // Numbers start at 0. Splitting the source text keeps the expected lines independent of how
    // the editor joins them.
    return text.split(QLatin1Char('\n')).value(number);
}

}  // namespace

// Past the first slice a block holds many lines; going to a line, the marks of a line, its tooltip and
// a triple click still deal in the text's own lines.
void HostsEditorTest::joined_lines_are_lines_to_the_user()
{
    HostsEditor editor;
    const int lines = HostsEditor::FIRST_SLICE_LINES + 500;
    const QString text = text_with_problems(lines);
    editor.load(text);
    show_painted(editor);
    editor.finish_loading();
    doc_loaded_unmodified(editor);
    QVERIFY(editor.grouped());
    QTextDocument& doc = *editor.document();
    QCOMPARE(corvane::ui::line_count(doc), lines + 1);

    // Finds a line with a bad address 74 to 110 lines past the first slice. Taking off the
    // remainder leaves a multiple of 37, so the result is 36 modulo 37. With a first slice of 1000
    // lines it would be 1000 + 111 - 1 - 1 = 1109, and 1109 = 29 * 37 + 36.
    const int bad = HostsEditor::FIRST_SLICE_LINES + 3 * 37 - 1 - HostsEditor::FIRST_SLICE_LINES % 37;
    QVERIFY(line_of(text, bad).startsWith(QStringLiteral("999.")));
    // move_to_line counts from 1, while TextLine::number counts from 0.
    corvane::ui::move_to_line(editor, std::size_t(bad + 1));
    const corvane::ui::TextLine line = corvane::ui::line_at(doc, editor.textCursor().position());
    QCOMPARE(line.number, bad);
    QCOMPARE(line.text, line_of(text, bad));
    QCOMPARE(editor.textCursor().position(), line.start);
    // A line separator inside the block shows that the cursor really is in a joined one; without
    // it the checks below would prove nothing about joined lines.
    QVERIFY(editor.textCursor().block().text().contains(QChar(QChar::LineSeparator)));

    editor.viewport()->repaint();
    const QTextBlock block = editor.textCursor().block();
    // Layout ranges count from the start of the block and line.start from the start of the
    // document. A line at 5000 in a block at 4900 gives 100.
    const int in_block = line.start - block.position();
    QCOMPARE(underline_at(block, in_block), QTextCharFormat::WaveUnderline);
    QCOMPARE(underline_at(block, in_block + int(line.text.indexOf(QLatin1Char(' '))) + 1),
             QTextCharFormat::NoUnderline);
    QCOMPARE(colour_at(block, in_block + int(line.text.size()) - 2),
             QString::fromLatin1(corvane::ui::theme::SYNTAX_HOST_NAME));

    // The caret is at the start of the line, so two pixels to the right is within the first
    // character of the bad address.
    const QPoint point = editor.cursorRect().center() + QPoint(2, 0);
    QHelpEvent help(QEvent::ToolTip, point, editor.viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(editor.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("is no IPv4 or IPv6 address")), qPrintable(QToolTip::text()));

    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, point);
    // A press soon after a double click at the same place is what Qt takes as a triple click.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, point);
    // The base class would select the whole block; here it has to be one line with the separator
    // after it.
    QCOMPARE(editor.textCursor().selectedText(), line.text + QChar(QChar::LineSeparator));

    // What is copied has line feeds, as the saved text has.
    QTextCursor two_lines = editor.textCursor();
    two_lines.setPosition(line.start);
    // The start of the line two further on takes in both lines and both their separators.
    two_lines.setPosition(corvane::ui::line_number(doc, bad + 2).start, QTextCursor::KeepAnchor);
    editor.setTextCursor(two_lines);
    editor.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), line_of(text, bad) + u'\n' + line_of(text, bad + 1) + u'\n');

    // A new text width (here through the wrap mode) lays every block out afresh, and the base class
    // counts each block as one line again until it is shown.
    editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    QCOMPARE(doc.lineCount(), lines + 1);
    QCOMPARE(corvane::ui::line_number(doc, bad).text, line_of(text, bad));
    QVERIFY(!doc.isModified());
}

void HostsEditorTest::edits_across_joined_lines_keep_the_counts_data()
{
    QTest::addColumn<unsigned>("seed");
    // The standard fixes what mt19937 gives for a seed, so a failing row can be run again with the
    // same edits.
    for (const unsigned seed : {1U, 2U, 3U})
        QTest::addRow("seed %u", seed) << seed;
}

// Random edits in the joined part (line breaks typed and taken away, pieces spanning blocks deleted,
// lines pasted) leave the checks as a fresh count of the saved text finds them.
void HostsEditorTest::edits_across_joined_lines_keep_the_counts()
{
    QFETCH(unsigned, seed);
    HostsEditor editor;
    editor.load(text_with_problems(HostsEditor::FIRST_SLICE_LINES + 400));
    editor.finish_loading();
    QTextDocument& doc = *editor.document();
    const int joined_start = corvane::ui::line_number(doc, HostsEditor::FIRST_SLICE_LINES).start;
    std::mt19937 random(seed);
    // Between them the pieces change a line, split one, repeat a name, add a line with an error,
    // put in a bare line separator, and add two equal lines at once.
    const QStringList pieces = {QStringLiteral("x"),
                                QStringLiteral("\n"),
                                QStringLiteral(" twice.test"),
                                QStringLiteral("999.9.9.9 new.test\n"),
                                QString(QChar(QChar::LineSeparator)),
                                QStringLiteral("0.0.0.0 a.test\n0.0.0.0 a.test\n")};
    for (int edit = 0; edit < 150; ++edit) {
        // Worked out anew each time, since every edit can change the length.
        const int end = doc.characterCount() - 1;
        QTextCursor cursor(&doc);
        cursor.setPosition(joined_start + int(random() % unsigned(end - joined_start)));
        // About one edit in three selects up to 119 characters first, which insertText() then
        // replaces. The selection is cut at the end of the text because setPosition() doesn't
        // accept a position past it.
        if (random() % 3 == 0)
            cursor.setPosition(std::min(end, cursor.position() + int(random() % 120)), QTextCursor::KeepAnchor);
        cursor.insertText(pieces[qsizetype(random() % unsigned(pieces.size()))]);
    }
    // The reference: it counts the saved text from scratch, with no edits behind it.
    HostsEditor fresh;
    fresh.load_utf8(editor.whole_text_utf8());
    fresh.finish_loading();
    QCOMPARE(corvane::ui::line_count(doc), corvane::ui::line_count(*fresh.document()));
    QCOMPARE(editor.line_errors(), fresh.line_errors());
    QCOMPARE(editor.line_warnings(), fresh.line_warnings());
    // Two counts of zero would agree as well, so this makes sure there was something to count.
    QVERIFY(editor.line_errors() > 0);
}

// Makes the QApplication the widgets need. The .moc file is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(HostsEditorTest)
#include "tst_hosts_editor.moc"
