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
};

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

QTEST_MAIN(HostsEditorTest)
#include "tst_hosts_editor.moc"
