// The editor widget on its own: sideways scrolling without wrapping, and loading large texts in slices.
#include "hosts_editor.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using corvane::ui::HostsEditor;

namespace {

QString numbered_lines(int count)
{
    QString text;
    for (int n = 0; n < count; ++n)
        text += QStringLiteral("0.0.0.0 host-%1.test\n").arg(n);
    return text;
}

}  // namespace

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
};

namespace {

// Enough lines for a first slice and a few later ones; line feeds kept with carriage returns and
// other separators where a slice could end.
QString long_text()
{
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
    QCoreApplication::processEvents();

    QTextCursor cursor(editor.document()->findBlockByNumber(50));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    QTRY_VERIFY(editor.horizontalScrollBar()->value() > 0);
    QVERIFY(editor.viewport()->rect().contains(editor.cursorRect().center()));

    cursor.movePosition(QTextCursor::StartOfBlock);
    editor.setTextCursor(cursor);
    QTRY_COMPARE(editor.horizontalScrollBar()->value(), 0);
    QVERIFY(editor.viewport()->rect().contains(editor.cursorRect().center()));
}

void HostsEditorTest::short_text_loads_in_one_step_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("empty") << QString();
    QTest::addRow("one line") << QStringLiteral("10.0.0.1 api.test");
    QTest::addRow("first slice exactly") << numbered_lines(HostsEditor::FIRST_SLICE_LINES);
}

void HostsEditorTest::short_text_loads_in_one_step()
{
    QFETCH(QString, text);
    HostsEditor editor;
    editor.load(QStringLiteral("old\nlines\n"));
    editor.load(text);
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
    QCOMPARE(editor.blockCount(), HostsEditor::FIRST_SLICE_LINES + 1);
    QCOMPARE(editor.verticalScrollBar()->value(), 0);  // in blocks: the first line is at the top
    QTRY_VERIFY(!editor.loading());

    // The same document as a load in one step: blocks, separators and all.
    QTextDocument whole;
    whole.setPlainText(text);
    QCOMPARE(editor.blockCount(), whole.blockCount());
    QCOMPARE(editor.document()->toRawText(), whole.toRawText());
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
    const QString expected = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(QString::fromStdString(editor.whole_text_utf8()), expected);
    QVERIFY(!editor.loading());
    QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
}

void HostsEditorTest::a_new_load_drops_the_old_slices()
{
    HostsEditor editor;
    editor.load(long_text());
    const QString second = numbered_lines(HostsEditor::FIRST_SLICE_LINES + 10);
    editor.load(second);
    editor.load(QStringLiteral("10.0.0.3 short.test"));
    QVERIFY(!editor.loading());
    QTest::qWait(0);  // a slice left queued would run here
    QCoreApplication::processEvents();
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
    const int typed_at = at_partial_end ? editor.document()->characterCount() - 1 : 0;
    QTextCursor cursor(editor.document());
    cursor.setPosition(typed_at);
    editor.setTextCursor(cursor);
    QTest::keyClicks(&editor, QStringLiteral("#x"));
    QVERIFY(editor.document()->isModified());

    QTRY_VERIFY(!editor.loading());
    QCOMPARE(editor.textCursor().position(), typed_at + 2);
    QString expected = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.insert(typed_at, QStringLiteral("#x"));
    QCOMPARE(editor.whole_text(), expected);
    QVERIFY(editor.document()->isModified());
    // Undo never takes away loaded lines.
    editor.undo();
    QVERIFY(editor.whole_text().size() >= text.size() - 1);
}

QTEST_MAIN(HostsEditorTest)
#include "tst_hosts_editor.moc"
