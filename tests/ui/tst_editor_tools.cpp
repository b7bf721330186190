// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The editor's tools in the window: find with next and previous, the count, replace and replace-all
// with their undo and autosave, go to line, and the host lookup with its jumps.
#include "tests/ui/ui_test_support.h"

#include "ui/document_search.h"
#include "ui/editor_tools.h"
#include "ui/find_bar.h"
#include "ui/host_lookup_panel.h"
#include "ui/hosts_editor.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

// "api.test" stands in lines 1, 2 (upper case), 3 (in a comment) and 4 (inside a longer name).
const QString FIND_TEXT = QStringLiteral("10.0.0.1 api.test\n"
                                         "10.0.0.2 www.test API.TEST\n"
                                         "# api.test\n"
                                         "10.0.0.3 api.tester\n"
                                         "10.0.0.4 other.test");

void start_with_profile(AppFixture& fixture, const QString& content)
{
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"id-find", "Find", content, false}}));
    fixture.start();
    fixture.activate();
    fixture.app().select_profile(std::string("id-find"));
    QTextCursor start(fixture.text()->document());
    fixture.text()->setTextCursor(start);
    fixture.text()->setFocus();
}

// Sends the key to the focused widget instead of a named one, so a shortcut is tried from where
// the user would be. The focus must be set beforehand. QVERIFY returns only from this helper: with
// nothing focused the failure is recorded, but the calling test runs on.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

FindBar* find_bar(AppFixture& fixture)
{
    return fixture.app().tools().find_bar();
}

// The line (from 1) and text of the editor's selection.
QString selection(const AppFixture& fixture)
{
    // The line is that of the cursor's position, the moving end of the selection, which is enough
    // for matches that lie within one line. With nothing selected the text after the colon is
    // empty, as in "2:".
    const QTextCursor cursor = fixture.text()->textCursor();
    return QStringLiteral("%1:%2").arg(cursor.block().blockNumber() + 1).arg(cursor.selectedText());
}

}  // namespace

// QtTest runs the private slots as tests, but a slot ending in _data only supplies the rows for
// the test of the same name. Each test builds its own window, pane or document, so none relies on
// what another one left behind; those that paste set the clipboard themselves.
class EditorToolsTest final : public QObject {
    Q_OBJECT

private slots:
    void find_steps_through_the_matches_data();
    void find_steps_through_the_matches();
    void the_count_groups_its_digits();
    void the_matches_follow_edits_data();
    void the_matches_follow_edits();
    void escape_closes_the_bar();
    void replace_goes_through_the_editor_like_typing();
    void replace_all_is_one_undo_step();
    void replace_all_ends_as_replacing_one_by_one_data();
    void replace_all_ends_as_replacing_one_by_one();
    void undo_in_the_bar_after_replace_all_data();
    void replace_all_in_local_hosts_leaves_the_block();
    void local_hosts_block_refuses_edits_data();
    void local_hosts_block_refuses_edits();
    void local_hosts_block_refuses_edits_by_every_path_data();
    void local_hosts_block_refuses_edits_by_every_path();
    void undo_in_the_bar_after_replace_all();
    void go_to_line_data();
    void go_to_line();
    void lookup_lists_every_line_and_jumps_to_it_data();
    void lookup_lists_every_line_and_jumps_to_it();
    void context_menu_looks_up_the_name_under_the_pointer();
    void lookup_answers_first_and_fits_a_narrow_window();
};

void EditorToolsTest::find_steps_through_the_matches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("match_case");
    QTest::addColumn<QString>("first");  // selected once the query is typed
    QTest::addColumn<QString>("keys");   // n: F3, p: Shift+F3, r: Return in the field
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("count");

    // Four steps from match 1 go to 2, 3, 4 and back to 1, so the count ends at "1 of 4" again.
    QTest::newRow("next wraps from the last match to the first")
        << "api.test" << false << "1:api.test"
        << "nnnn" << QStringList{"2:API.TEST", "3:api.test", "4:api.test", "1:api.test"} << "1 of 4";
    // The first step back goes from match 1 to match 4 and the second to match 3, hence "3 of 4".
    QTest::newRow("previous from the first wraps to the last")
        << "api.test" << false << "1:api.test"
        << "pp" << QStringList{"4:api.test", "3:api.test"} << "3 of 4";
    QTest::newRow("return in the field finds the next one, the same when it is the only one")
        << "www" << false << "2:www"
        << "r" << QStringList{"2:www"} << "1 of 1";
    QTest::newRow("match case leaves the upper-case one out")
        << "api.test" << true << "1:api.test"
        << "nnn" << QStringList{"3:api.test", "4:api.test", "1:api.test"} << "1 of 3";
    QTest::newRow("no results leaves the selection where the query's start was found")
        << "absent.test" << false << "1:a"
        << "np" << QStringList{"1:a", "1:a"} << "No results";
}

void EditorToolsTest::find_steps_through_the_matches()
{
    QFETCH(QString, query);
    QFETCH(bool, match_case);
    QFETCH(QString, first);
    QFETCH(QString, keys);
    QFETCH(QStringList, selected);
    QFETCH(QString, count);

    AppFixture fixture;
    start_with_profile(fixture, FIND_TEXT);
    press(Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = find_bar(fixture);
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->find_field());
    // Set before the query is typed, so that the first match is already looked for with the wanted
    // case rule.
    bar->case_box()->setChecked(match_case);
    // Typing the query finds its first match from the cursor, at the text's start.
    QTest::keyClicks(bar->find_field(), query);
    QCOMPARE(selection(fixture), first);

    QStringList got;
    // F3 and Shift+F3 go through press() to the focused widget, while Return is sent to the find
    // field itself, where it means "next". The selection is noted after each key, so a wrong step
    // shows up at its own place in the list.
    for (const QChar key : keys) {
        if (key == 'n')
            press(Qt::Key_F3);
        else if (key == 'p')
            press(Qt::Key_F3, Qt::ShiftModifier);
        else
            QTest::keyClick(bar->find_field(), Qt::Key_Return);
        got << selection(fixture);
    }
    QCOMPARE(got, selected);
    // The count is waited for, as it may be finished later than the selection that the key moved.
    QTRY_COMPARE(bar->count_text(), count);
    // Searching and stepping only move the selection. If they marked the document as modified,
    // looking something up would count as an edit.
    QVERIFY(!fixture.text()->document()->isModified());
}

void EditorToolsTest::the_count_groups_its_digits()
{
    QString text;
    // There is one "tracker" in each of the 1204 lines. The total has to pass 999 for the digit
    // grouping to show at all.
    for (int n = 0; n < 1204; ++n)
        text += QStringLiteral("0.0.0.0 ad-%1.tracker.test\n").arg(n);
    AppFixture fixture;
    start_with_profile(fixture, text);
    press(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find_bar(fixture)->find_field(), QStringLiteral("tracker"));
    QTRY_COMPARE(find_bar(fixture)->count_text(), QStringLiteral("1 of 1,204"));
    QCOMPARE(find_bar(fixture)->match_count(), 1204);
    // An edit adding a match is counted without a new query.
    QTextCursor end(fixture.text()->document());
    // This cursor belongs to the document and is not the editor's own, so the insertion leaves the
    // selected match alone. The text ends in a line feed, so the new entry gets a line to itself
    // and adds exactly one match.
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("0.0.0.0 one-more.tracker.test\n"));
    // Read directly and without waiting: the number must be right as soon as the edit is done.
    QCOMPARE(find_bar(fixture)->match_count(), 1205);
}

// Each row removes "removed" characters at "position" and puts "inserted" there. The rows give no
// expected positions, because the test works those out with a second search over the edited text.
void EditorToolsTest::the_matches_follow_edits_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");

    // "ab.test" starts at 2, 12 and 24 of the text below; "ab." and "test" meet at the line feed at 35.
    QTest::newRow("a match typed in a line") << 9 << 0 << "ab.test ";
    // Takes out the "b" at 13, which leaves "a.test". The match at 12 goes and the one at 24 moves
    // to 23, giving 2 and 23.
    QTest::newRow("a match cut in the middle") << 13 << 1 << "";
    // Position 26 lies between "ab" and ".test" of the third match. A match cannot span lines, so
    // 2 and 12 remain.
    QTest::newRow("a line feed splits a match") << 26 << 0 << "\n";
    // With the line feed at 35 gone, "ab." at 32 runs into "test" and makes a match that was in
    // neither line before: 2, 12, 24 and 32.
    QTest::newRow("joining lines makes a match") << 35 << 1 << "";
    // Removes positions 5 to 18, which cuts the first match short and takes the whole second one.
    // The new text brings a match of its own at 7, in upper case. The text gets 3 characters
    // shorter (14 out, 11 in), so the match at 24 moves to 21.
    QTest::newRow("an edit across lines") << 5 << 14 << "x\nAB.TEST y";
    QTest::newRow("everything replaced") << 0 << 36 << "ab.test";
}

void EditorToolsTest::the_matches_follow_edits()
{
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);

    QTextDocument document(QStringLiteral("1 ab.test\n2 ab.test x\n3 ab.test ab.\ntest"));
    DocumentSearch search(document);
    search.set_query(QStringLiteral("ab.test"), Qt::CaseInsensitive);
    // Asking for the matches here also makes sure that they are worked out before the edit.
    // Otherwise the search could simply count afterwards, and following an edit would not be
    // tried.
    QCOMPARE(search.matches(), (std::vector<int>{2, 12, 24}));

    QTextCursor edit(&document);
    edit.setPosition(position);
    // characterCount() includes the separator that ends the last block, so one less is the last
    // position a cursor can take, 40 for this text. The limit keeps a row's range within the
    // document, since setPosition() refuses a position beyond it.
    edit.setPosition(std::min(position + removed, document.characterCount() - 1), QTextCursor::KeepAnchor);
    edit.insertText(inserted);
    QVERIFY(search.counted());  // kept current, not thrown away

    // A search made after the edit has no earlier matches to carry over, so its result is the
    // yardstick for the one that was updated along the way.
    DocumentSearch fresh(document);
    fresh.set_query(QStringLiteral("ab.test"), Qt::CaseInsensitive);
    QCOMPARE(search.matches(), fresh.matches());
}

void EditorToolsTest::escape_closes_the_bar()
{
    AppFixture fixture;
    start_with_profile(fixture, FIND_TEXT);
    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(find_bar(fixture)->isVisible());
    press(Qt::Key_Escape);
    QVERIFY(!find_bar(fixture)->isVisible());
    // The focus must go back to the editor, or the user's next keys would be sent to a hidden
    // field.
    QCOMPARE(QApplication::focusWidget(), fixture.text());
    QCOMPARE(fixture.text()->toPlainText(), FIND_TEXT);

    // From the editor too, where the user goes on typing with the bar open.
    press(Qt::Key_H, Qt::ControlModifier);
    QVERIFY(find_bar(fixture)->replace_field()->isVisible());
    // Moves the focus out of the bar while it is open, so that the Escape below reaches the editor
    // and not one of the bar's fields.
    fixture.text()->setFocus();
    press(Qt::Key_Escape);
    QVERIFY(!find_bar(fixture)->isVisible());
}

void EditorToolsTest::replace_goes_through_the_editor_like_typing()
{
    AppFixture fixture;
    start_with_profile(fixture, FIND_TEXT);
    press(Qt::Key_H, Qt::ControlModifier);
    FindBar* bar = find_bar(fixture);
    QTest::keyClicks(bar->find_field(), QStringLiteral("api.test"));
    bar->replace_field()->setText(QStringLiteral("svc.test"));
    QVERIFY(!fixture.app().save_pending());

    QTest::keyClick(bar->replace_field(), Qt::Key_Return);
    QCOMPARE(fixture.text()->document()->findBlockByNumber(0).text(), QStringLiteral("10.0.0.1 svc.test"));
    QCOMPARE(selection(fixture), QStringLiteral("2:API.TEST"));  // the next one, ready to be replaced
    // The modified flag and the autosave follow, as after a keystroke.
    QVERIFY(fixture.text()->document()->isModified());
    QCOMPARE(fixture.status()->text(), QStringLiteral("Editing..."));
    QVERIFY(fixture.app().save_pending());
    // The store is read only once the pending save is over. Before that it still holds the old
    // content.
    QTRY_VERIFY(!fixture.app().save_pending());
    QVERIFY(fixture.store_bytes().contains("10.0.0.1 svc.test"));
}

void EditorToolsTest::replace_all_is_one_undo_step()
{
    AppFixture fixture;
    start_with_profile(fixture, FIND_TEXT);
    press(Qt::Key_H, Qt::ControlModifier);
    FindBar* bar = find_bar(fixture);
    QTest::keyClicks(bar->find_field(), QStringLiteral("api.test"));
    bar->replace_field()->setText(QStringLiteral("x"));
    bar->replace_all();

    QCOMPARE(fixture.text()->toPlainText(),
             QStringLiteral("10.0.0.1 x\n10.0.0.2 www.test x\n# x\n10.0.0.3 xer\n10.0.0.4 other.test"));
    QCOMPARE(bar->count_text(), QStringLiteral("Replaced 4"));
    QVERIFY(fixture.app().save_pending());

    fixture.text()->undo();
    QCOMPARE(fixture.text()->toPlainText(), FIND_TEXT);
    // A single undo has restored the text, and no further step may be left over. Four separate
    // steps would have brought back only one match here.
    QVERIFY(!fixture.text()->document()->isUndoAvailable());
    // The "Replaced 4" message has to give way to a fresh count once the undo has brought the four
    // matches back.
    QTRY_COMPARE(bar->count_text(), QStringLiteral("4 matches"));
}

namespace {

// The locked row builds its block from these two lines, so they must be the markers that
// HostsEditor looks for. The test also finds the block's bounds through them and compares
// locked_from() with the result.
const QString BEGIN = QStringLiteral("# === BEGIN CORVANE PROFILES ===");
const QString END = QStringLiteral("# === END CORVANE PROFILES ===");

// "0.0.0.0 ad-<n>.example.com" lines, a block list's shape.
QString example_lines(int from, int count)
{
    // The capital E is deliberate input: the search is for "example", so a line counts only if
    // case is ignored. There is exactly one match to a line, which makes the number of lines the
    // number of matches.
    QString text;
    for (int n = from; n < from + count; ++n)
        text += QStringLiteral("0.0.0.0 ad-%1.Example.com\n").arg(n);
    return text;
}

}  // namespace

// The searched word has 7 letters, and the replacements have 8, 2, 0 and 6, so the text grows,
// shrinks and loses the word altogether. The cursor offsets are taken from matches[50], counted
// from 0, which is the word in the "ad-50" line in all four rows.
void EditorToolsTest::replace_all_ends_as_replacing_one_by_one_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("anchor");  // the cursor before, as an offset from the 50th match (-1: text start)
    QTest::addColumn<int>("position");

    QTest::addRow("short text, a longer word, a match selected")
        << example_lines(0, 60) << false << "replaced" << 0 << 8;
    // Thousands of lines: loaded in slices, joined into blocks, and replaced in several runs.
    QTest::addRow("long text, a shorter word, the cursor inside a match")
        << example_lines(0, 9000) << false << "ex" << 3 << 3;
    QTest::addRow("long text, nothing in its place, a selection over matches")
        << example_lines(0, 9000) << false << "" << -1 << 200;
    QTest::addRow("the locked block amid the user's lines is left as it is")
        << example_lines(0, 3000) + BEGIN + "\n" + example_lines(3000, 3000) + END + "\n" + example_lines(6000, 3000)
        << true << "sample" << 2 << 7;
}

// However many edits Replace All makes, the text, the cursor and the undo end as if each match had
// been replaced on its own, one after the other.
void EditorToolsTest::replace_all_ends_as_replacing_one_by_one()
{
    QFETCH(QString, text);
    QFETCH(bool, locked);
    QFETCH(QString, replacement);
    QFETCH(int, anchor);
    QFETCH(int, position);
    const QString needle = QStringLiteral("example");

    // The pane owns the editor and the bar as their parent and deletes them when it goes out of
    // scope. No application stands behind them, so this test is about the text, cursor and undo
    // alone, without autosave.
    QWidget pane;
    auto* editor = new HostsEditor(&pane);
    auto* bar = new FindBar(*editor, &pane);
    editor->set_block_locked(locked);
    editor->load(text);
    // A long text is loaded in slices, so the rest is brought in here. The cursor positions set
    // below and the comparison of the whole text need all of it to be there.
    editor->finish_loading();
    // Makes sure that the locked row really runs on an editor which has joined its lines into
    // blocks. Without this check the row could pass on the simpler path.
    QVERIFY(!locked || editor->grouped());

    // The same edits one by one on a plain copy, from the last match back.
    const int locked_from = locked ? int(text.indexOf(BEGIN)) : -1;
    const int locked_to = locked ? int(text.indexOf(END) + END.size()) : -1;
    std::vector<int> matches;
    // Continues behind the word just found, so matches do not overlap. A match counts if it ends
    // at or before the begin marker or starts at or after the end of the end marker. The locked
    // row has 9000 matching lines, of which the 3000 in the block fall out, leaving 6000.
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
        if (!locked || at + needle.size() <= locked_from || at >= locked_to)
            matches.push_back(int(at));
    }
    // Guards matches[50] below, which needs at least 51 entries. The shortest row has 60.
    QVERIFY(matches.size() > 50);
    QTextDocument expected;
    expected.setPlainText(text);
    // Qt moves a cursor along with the edits made elsewhere in its document. This one is left
    // untouched during the replacements below, so where it ends up is the place expected of the
    // editor's cursor.
    QTextCursor user(&expected);
    user.setPosition(anchor < 0 ? 0 : matches[50] + anchor);
    user.setPosition(matches[50] + position, QTextCursor::KeepAnchor);
    QTextCursor cursor(editor->document());
    // The anchor is set first and the position second with KeepAnchor, so the direction of the
    // selection is carried over too. The same numbers fit both documents because they hold the
    // same text.
    cursor.setPosition(user.anchor());
    cursor.setPosition(user.position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    QTextCursor edit(&expected);
    // Going backwards, a replacement only shifts text behind it, so the positions collected
    // earlier stay right for the matches still to come. From the front they would be off by the
    // length difference after the first edit.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        edit.setPosition(*match);
        edit.setPosition(*match + int(needle.size()), QTextCursor::KeepAnchor);
        edit.insertText(replacement);
    }

    bar->open_replace();
    bar->find_field()->setText(needle);
    bar->replace_field()->setText(replacement);
    bar->replace_all();

    // toRawText() separates blocks with the paragraph separator character, while whole_text() uses
    // line feeds, so the one is turned into the other before comparing.
    QCOMPARE(editor->whole_text(), expected.toRawText().replace(QChar::ParagraphSeparator, u'\n'));
    // The number is grouped the English way whatever the system's locale, as in "Replaced 9,000".
    QCOMPARE(bar->count_text(),
             QStringLiteral("Replaced %1").arg(QLocale(QLocale::English).toString(qsizetype(matches.size()))));
    QCOMPARE(editor->textCursor().anchor(), user.anchor());
    QCOMPARE(editor->textCursor().position(), user.position());
    // The block itself is unchanged but moves with the text above it. In the locked row 3000
    // matches lie before it and "sample" is one letter shorter than "example", so its start moves
    // back by 3000.
    if (locked)
        QCOMPARE(editor->locked_from(), locked_from + int(std::count_if(matches.begin(), matches.end(),
                                                                        [&](int at) { return at < locked_from; })) *
                                                          int(replacement.size() - needle.size()));

    // One undo has to take back all runs of the replacement together and leave nothing further to
    // undo, also where thousands of lines were changed.
    editor->undo();
    QCOMPARE(editor->whole_text(), text);
    QVERIFY(!editor->document()->isUndoAvailable());
}

// The first two rows press Undo with the field as Replace All left it and expect the editor's text
// to go back. The third types a "y" first and expects only that typing to go.
void EditorToolsTest::undo_in_the_bar_after_replace_all_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed_after");
    QTest::addColumn<bool>("replacements_undone");
    QTest::addRow("in the replace field") << QStringLiteral("replace_field") << QString() << true;
    QTest::addRow("in the find field") << QStringLiteral("find_field") << QString() << true;
    // Typing after Replace All makes Undo the field's own again.
    QTest::addRow("after typing in the field") << QStringLiteral("replace_field") << QStringLiteral("y") << false;
}

void EditorToolsTest::undo_in_the_bar_after_replace_all()
{
    QFETCH(QString, field);
    QFETCH(QString, typed_after);
    QFETCH(bool, replacements_undone);
    AppFixture fixture;
    start_with_profile(fixture, FIND_TEXT);
    press(Qt::Key_H, Qt::ControlModifier);
    FindBar* bar = find_bar(fixture);
    QTest::keyClicks(bar->find_field(), QStringLiteral("api.test"));
    bar->replace_field()->setFocus();
    QTest::keyClicks(bar->replace_field(), QStringLiteral("x"));
    QTest::keyClick(bar->replace_field(), Qt::Key_Return, Qt::NoModifier);  // one replaced: a step before
    bar->replace_all();
    const QString replaced = fixture.text()->toPlainText();
    QLineEdit* target = field == QLatin1String("find_field") ? bar->find_field() : bar->replace_field();
    target->setFocus();
    if (!typed_after.isEmpty())
        QTest::keyClicks(target, typed_after);
    // Taken after the extra typing and before the undo, so it reads "xy" in the third row. Whether
    // the field still shows it afterwards tells which of the two, field or editor, was undone.
    const QString field_text = target->text();

    // The keys go to the line edit, not to the editor, so it is the bar that must pass the undo on
    // when it belongs to Replace All.
    QTest::keySequence(target, QKeySequence::Undo);

    if (replacements_undone) {
        // Back to one replacement: the Replace All went, the step before stays.
        QCOMPARE(fixture.text()->toPlainText(), QString(FIND_TEXT).replace(0, 17, QStringLiteral("10.0.0.1 x")));
        QCOMPARE(target->text(), field_text);
    } else {
        QCOMPARE(fixture.text()->toPlainText(), replaced);
        QVERIFY(target->text() != field_text);  // the field's own typing went back
    }
    QVERIFY(QApplication::focusWidget() == target);
}

namespace {

// Local Hosts shows the base, then the block of the enabled profile; "example" stands in both.
void start_in_local_hosts(AppFixture& fixture)
{
    fixture.write_hosts("127.0.0.1 localhost\n10.0.0.1 example.local\n");
    fixture.write_store(store_json({{"id-ex", "Ex", "10.0.0.2 example.test", true}}));
    fixture.start();
    fixture.activate();
    fixture.text()->setFocus();
}

// Runs from the begin marker to the end of the text, so lines below the end marker are included.
// Comparing two results also shows that nothing was added under the block.
QString block_of(const QString& text)
{
    return text.mid(text.indexOf(QStringLiteral("# === BEGIN")));
}

}  // namespace

// Replace All in the whole file changes the user's own lines; the block, written from the profiles,
// stays as the file has it, on screen and on disk.
void EditorToolsTest::replace_all_in_local_hosts_leaves_the_block()
{
    AppFixture fixture;
    start_in_local_hosts(fixture);
    const QString block = block_of(fixture.text()->toPlainText());
    QVERIFY(block.contains(QStringLiteral("10.0.0.2 example.test")));
    press(Qt::Key_H, Qt::ControlModifier);
    FindBar* bar = find_bar(fixture);
    QTest::keyClicks(bar->find_field(), QStringLiteral("example"));
    bar->replace_field()->setText(QStringLiteral("sample"));
    bar->replace_all();

    // The word appears twice on screen, but the one inside the block is not replaced and so must
    // not be counted either.
    QCOMPARE(bar->count_text(), QStringLiteral("Replaced 1"));
    QVERIFY(fixture.text()->toPlainText().startsWith(QStringLiteral("127.0.0.1 localhost\n10.0.0.1 sample.local\n")));
    QCOMPARE(block_of(fixture.text()->toPlainText()), block);
    QTRY_VERIFY(!fixture.app().save_pending());
    // One Replace All leads to one message to the helper. It carries the user's changed line
    // together with the block's unchanged one, as the two checks below show.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(fixture.helper.messages().last().contains("10.0.0.1 sample.local\n"));
    QVERIFY(fixture.helper.messages().last().contains("10.0.0.2 example.test\n"));
    // What the application would write must be the same as what the editor shows. Otherwise a
    // later save could bring back the old line or change the block.
    QCOMPARE(QString::fromStdString(fixture.app().state().compose()), fixture.text()->toPlainText());

    // Replacing one at a time passes over the block's match too.
    bar->find_field()->setText(QStringLiteral("example"));
    QTest::keyClick(bar->find_field(), Qt::Key_Return);
    QTest::keyClick(bar->replace_field(), Qt::Key_Return);
    QCOMPARE(block_of(fixture.text()->toPlainText()), block);
}

// An offset of 0 or more counts from the begin marker, and 40 lies past that 32-character line. An
// offset of -1 is just before the line feed above the block, where Delete would pull the marker
// up. The values -2 and -3 are codes for two places at the block's end and are resolved in the
// test.
void EditorToolsTest::local_hosts_block_refuses_edits_data()
{
    QTest::addColumn<int>("offset");  // from the block's first character
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addRow("typing inside") << 40 << int(Qt::Key_X) << int(Qt::NoModifier);
    QTest::addRow("typing before its marker") << 0 << int(Qt::Key_X) << int(Qt::NoModifier);
    QTest::addRow("Backspace at its start") << 0 << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    QTest::addRow("Delete just before it") << -1 << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::addRow("Return inside") << 40 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::addRow("paste inside") << 40 << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::addRow("cut inside") << 40 << int(Qt::Key_X) << int(Qt::ControlModifier);
    QTest::addRow("typing after its end marker") << -2 << int(Qt::Key_X) << int(Qt::NoModifier);
    // Backspace here would remove the line feed after the end marker and join the user's next line
    // to it, so it is refused although the cursor stands outside the block.
    QTest::addRow("Backspace below its end") << -3 << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    QTest::addRow("Ctrl+Backspace at its start") << 0 << int(Qt::Key_Backspace) << int(Qt::ControlModifier);
    QTest::addRow("Ctrl+Delete just before it") << -1 << int(Qt::Key_Delete) << int(Qt::ControlModifier);
}

void EditorToolsTest::local_hosts_block_refuses_edits()
{
    QFETCH(int, offset);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppFixture fixture;
    start_in_local_hosts(fixture);
    // Gives the paste row something to insert. With an empty clipboard the text would stay the
    // same even if pasting were allowed.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    auto* editor = static_cast<HostsEditor*>(fixture.text());
    const QString before = editor->toPlainText();
    const int from = editor->locked_from();
    QCOMPARE(from, int(before.indexOf(QStringLiteral("# === BEGIN"))));
    QTextCursor cursor(editor->document());
    // -2: right after the end marker, -3: at the start of the line below it.
    const QString end_marker = QStringLiteral("# === END CORVANE PROFILES ===");
    const int to = int(before.indexOf(end_marker) + end_marker.size());
    cursor.setPosition(offset == -2 ? to : offset == -3 ? to + 1 : from + offset);
    // Cutting needs a selection, or it would change nothing in an unlocked text either. This is
    // the only row with that key and modifier; in the others the cursor selects nothing.
    if (modifiers == int(Qt::ControlModifier) && key == int(Qt::Key_X))
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);

    QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // The text alone is not enough: an edit that was made and then taken back could leave it
    // equal, so the modified flag must be clear as well.
    QCOMPARE(editor->toPlainText(), before);
    QVERIFY(!editor->document()->isModified());
    QVERIFY(!editor->extraSelections().isEmpty());  // drawn as lines that cannot be edited

    // The user's own lines above and below it stay editable.
    cursor.setPosition(0);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_X);
    QVERIFY(editor->toPlainText().startsWith(QStringLiteral("x127.0.0.1")));
    // The cursor has followed the "x" typed above, so End is the end of the text as it is now.
    // That is the empty line below the end marker, where the "y" gets a line of its own.
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_Y);
    QVERIFY(editor->toPlainText().endsWith(QStringLiteral("# === END CORVANE PROFILES ===\ny")));
}

void EditorToolsTest::local_hosts_block_refuses_edits_by_every_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("start");  // the selection, from the block's first character; below 0: the lines above
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("edits");  // whether the text changes

    QTest::addRow("menu Cut inside") << "edit-cut" << 5 << 12 << false;
    QTest::addRow("menu Delete from the line above into it") << "edit-delete" << -5 << 3 << false;
    // The selection starts 5 characters above the block and ends 3 characters into its marker.
    // Such an edit is refused as a whole; the part that lies in the user's own line is not changed
    // either.
    QTest::addRow("menu Paste over a selection spanning its start") << "edit-paste" << -5 << 3 << false;
    QTest::addRow("menu Paste at its first character") << "edit-paste" << 0 << 0 << false;
    QTest::addRow("menu Cut on the line above") << "edit-cut" << -8 << -3 << true;
    QTest::addRow("menu Paste on the line above") << "edit-paste" << -3 << -3 << true;
    QTest::addRow("drop inside") << "drop" << 40 << 40 << false;
    QTest::addRow("drop at its first character") << "drop" << 0 << 0 << false;
    QTest::addRow("drop on the line above") << "drop" << -3 << -3 << true;
    QTest::addRow("input method commit inside") << "commit" << 40 << 40 << false;
    QTest::addRow("input method commit over a selection spanning its start") << "commit" << -5 << 3 << false;
    QTest::addRow("input method composing inside") << "preedit" << 40 << 40 << false;
    QTest::addRow("input method commit on the line above") << "commit" << -3 << -3 << true;
}

// Whatever way the text would change there (the context menu, a drop, an input method), the block stays
// as the file has it; the user's own lines stay editable the same ways.
void EditorToolsTest::local_hosts_block_refuses_edits_by_every_path()
{
    QFETCH(QString, path);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, edits);
    AppFixture fixture;
    start_in_local_hosts(fixture);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    auto* editor = static_cast<HostsEditor*>(fixture.text());
    const QString before = editor->toPlainText();
    const int from = editor->locked_from();
    // The rows reach up to 8 characters above the block, so there must be that much text before it
    // for the positions to be valid.
    QVERIFY(from > 8);
    QTextCursor cursor(editor->document());
    cursor.setPosition(from + start);
    cursor.setPosition(from + end, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    // The place of the cursor on screen, which is the end of the selection. The context menu and
    // the drop get this point, so both act where the row has put the cursor.
    const QPoint point = editor->cursorRect().center();

    if (path.startsWith(QLatin1String("edit-"))) {
        // The caller owns the menu that is returned, hence the unique_ptr. The row's path is at
        // the same time the object name by which the action is found.
        std::unique_ptr<QMenu> menu(fixture.app().tools().context_menu_at(point));
        QAction* action = menu->findChild<QAction*>(path);
        QVERIFY(action != nullptr);
        // A refused action must be shown as disabled too, so the user sees beforehand that it will
        // not work. It is triggered all the same, and the text is checked afterwards.
        QCOMPARE(action->isEnabled(), edits);
        action->trigger();
    } else if (path == QLatin1String("drop")) {
        QMimeData dropped;
        dropped.setText(QStringLiteral("dropped"));
        // A drop goes where the drag entered.
        QDragEnterEvent enter(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        // Drag events are sent to the viewport, since that is the part of a scroll area that
        // receives them. The input method event below goes to the editor itself.
        QApplication::sendEvent(editor->viewport(), &enter);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &drop);
    } else {
        QInputMethodEvent input(path == QLatin1String("preedit") ? QStringLiteral("か") : QString(), {});
        if (path == QLatin1String("commit"))
            input.setCommitString(QStringLiteral("か"));
        QApplication::sendEvent(editor, &input);
    }

    // One check serves both kinds of row: the text changes exactly where "edits" says so. The
    // block must be the same in either case, and still be found as locked after an edit above it.
    QCOMPARE(editor->toPlainText() != before, edits);
    QCOMPARE(block_of(editor->toPlainText()), block_of(before));
    QCOMPARE(editor->locked_from() >= 0, true);
}

void EditorToolsTest::go_to_line_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("line");  // where the cursor ends, from 1
    QTest::addColumn<bool>("warned");

    QTest::newRow("a line") << std::optional<QString>(" 3 ") << 3 << false;
    QTest::newRow("the last line") << std::optional<QString>("5") << 5 << false;
    QTest::newRow("past the end") << std::optional<QString>("6") << 2 << true;
    QTest::newRow("zero") << std::optional<QString>("0") << 2 << true;
    QTest::newRow("not a number") << std::optional<QString>("three") << 2 << true;
    QTest::newRow("cancelled") << std::optional<QString>() << 2 << false;
}

void EditorToolsTest::go_to_line()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, line);
    QFETCH(bool, warned);

    AppFixture fixture;
    start_with_profile(fixture, FIND_TEXT);
    QTextCursor second(fixture.text()->document()->findBlockByNumber(1));
    // One character into the line, so that a jump to a line's start can be told from a cursor that
    // kept its column.
    second.movePosition(QTextCursor::Right);
    fixture.text()->setTextCursor(second);
    // The answer has to be in place before the key is pressed, as the checks directly after it
    // already read what was asked and where the cursor went.
    fixture.dialogs.answer_text(answer);
    press(Qt::Key_G, Qt::ControlModifier);

    // The question, and a warning after it when the answer was refused.
    QCOMPARE(fixture.dialogs.asked.size(), std::size_t(warned ? 2 : 1));
    QCOMPARE(fixture.dialogs.asked[0].message, QStringLiteral("Line number (1 to 5):"));
    QCOMPARE(fixture.dialogs.asked[0].initial, QStringLiteral("2"));
    QCOMPARE(fixture.text()->textCursor().blockNumber() + 1, line);
    QCOMPARE(fixture.dialogs.warnings.size(), std::size_t(warned ? 1 : 0));
    // Only an accepted number puts the cursor at the start of its line. After a refused or
    // cancelled one it stays where it was, one character in.
    if (!warned && answer)
        QCOMPARE(fixture.text()->textCursor().positionInBlock(), 0);
}

namespace {

// A base text with a line switched off by Staging, two enabled profiles and a disabled one.
void start_with_lookup_store(AppFixture& fixture)
{
    fixture.write_hosts("127.0.0.1 localhost\n# [DisabledBy:Staging] 10.0.0.9 api.test\n");
    fixture.write_store(store_json({{"id-dev", "Dev", "\n10.1.0.1 www.test\n10.1.0.2 api.test\n", true},
                                    {"id-old", "Old", "10.3.0.1 other.test\n10.3.0.2 api.test", false},
                                    {"id-stg", "Staging", "10.2.0.1 api.test", true}}));
    fixture.start();
    fixture.activate();
}

}  // namespace

// "item" is the row in the result list, in the order the lookup gives: the base, the enabled
// profiles as stored, then the disabled one.
void EditorToolsTest::lookup_lists_every_line_and_jumps_to_it_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("profile");  // empty: Local Hosts
    QTest::addColumn<int>("line");

    QTest::newRow("the base line switched off, in Local Hosts") << 0 << "" << 2;
    QTest::newRow("the answering line, in its profile") << 1 << "id-dev" << 3;
    QTest::newRow("the shadowed line, in the second profile") << 2 << "id-stg" << 1;
    QTest::newRow("the line of the disabled profile") << 3 << "id-old" << 2;
}

void EditorToolsTest::lookup_lists_every_line_and_jumps_to_it()
{
    QFETCH(int, item);
    QFETCH(QString, profile);
    QFETCH(int, line);

    AppFixture fixture;
    start_with_lookup_store(fixture);
    // Start from the item the jump does not lead to, with an edit not yet saved.
    fixture.app().select_profile(profile == "id-stg" ? std::string("id-dev") : std::string("id-stg"));
    // The new line names a different host, so it adds no row to the lookup, and the line numbers
    // expected below still hold.
    fixture.type(QStringLiteral("\n10.2.0.2 new.test"));

    press(Qt::Key_L, Qt::ControlModifier);
    HostLookupPanel* panel = fixture.app().tools().lookup_panel();
    QVERIFY(panel->isVisible());
    QCOMPARE(QApplication::focusWidget(), panel->field());
    QTest::keyClicks(panel->field(), QStringLiteral("api.test"));
    QTest::keyClick(panel->field(), Qt::Key_Return);

    QCOMPARE(panel->answer()->text(), QStringLiteral("api.test is answered by 📄 Dev, line 3: 10.1.0.2 api.test"));
    QStringList rows;
    // The three columns are joined into one string per row, so a single comparison covers the
    // wording, the place, the line's text and the order of the rows.
    for (int row = 0; row < panel->results()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = panel->results()->topLevelItem(row);
        rows << QStringLiteral("%1 · %2 · %3").arg(item->text(0), item->text(1), item->text(2));
    }
    QCOMPARE(rows,
             (QStringList{
                 "switched off by [Staging] · 🖥️ Local Hosts, line 2 · # [DisabledBy:Staging] 10.0.0.9 api.test",
                 "answers (IPv4) · 📄 Dev, line 3 · 10.1.0.2 api.test",
                 "shadowed by an earlier line (IPv4) · 📄 Staging, line 1 · 10.2.0.1 api.test",
                 "in a disabled profile · 📄 Old, line 2 · 10.3.0.2 api.test"}));

    QTreeWidgetItem* target = panel->results()->topLevelItem(item);
    // Clicks the middle of the row as the user would. visualItemRect() gives coordinates of the
    // viewport, so the click has to be sent there and not to the tree itself.
    QTest::mouseClick(panel->results()->viewport(), Qt::LeftButton, {},
                      panel->results()->visualItemRect(target).center());
    // An empty profile in the row stands for Local Hosts, which the state expresses as having no
    // current profile.
    QCOMPARE(fixture.app().state().current_profile_id,
             profile.isEmpty() ? std::nullopt : std::optional<std::string>(profile.toStdString()));
    const QTextCursor cursor = fixture.text()->textCursor();
    QCOMPARE(cursor.blockNumber() + 1, line);
    QVERIFY(cursor.block().text().contains(QStringLiteral("api.test")));
    // After a jump the user should be able to type in the line at once, so the focus has to leave
    // the panel for the editor.
    QCOMPARE(QApplication::focusWidget(), fixture.text());
    // The edit made before the jump was kept.
    QVERIFY(fixture.app()
                .state()
                .find_profile(profile == "id-stg" ? "id-dev" : "id-stg")
                ->at("content")
                .get<std::string>()
                .find("new.test") != std::string::npos);
}

void EditorToolsTest::context_menu_looks_up_the_name_under_the_pointer()
{
    AppFixture fixture;
    start_with_lookup_store(fixture);
    fixture.app().select_profile(std::string("id-stg"));
    QPlainTextEdit* editor = fixture.text();

    QTextCursor on_name(editor->document());
    on_name.setPosition(12);  // inside "api.test" of "10.2.0.1 api.test"
    // The menu is asked for by a point on screen, so the position in the text is turned into one
    // first. The editor's own cursor is not moved: the name has to come from the pointer's place.
    const QPoint point = editor->cursorRect(on_name).center();
    std::unique_ptr<QMenu> menu(fixture.app().tools().context_menu_at(point));
    QAction* entry = menu->findChild<QAction*>(QStringLiteral("action_which_line_answers"));
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->text(), QStringLiteral("Which line answers for api.test?"));
    QCOMPARE(menu->actions().first(), entry);
    // Choosing the entry does three things at once, as the checks below show: it opens the panel,
    // fills in the name and runs the lookup, with the same four lines as when the name is typed.
    entry->trigger();
    HostLookupPanel* panel = fixture.app().tools().lookup_panel();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->field()->text(), QStringLiteral("api.test"));
    QCOMPARE(panel->results()->topLevelItemCount(), 4);

    // On the address there is no name to look up.
    on_name.setPosition(3);
    std::unique_ptr<QMenu> address_menu(fixture.app().tools().context_menu_at(editor->cursorRect(on_name).center()));
    QVERIFY(address_menu->findChild<QAction*>(QStringLiteral("action_which_line_answers")) == nullptr);
}

// At the narrowest window a user is likely to have, the answer comes first, spoken whole, and the lines
// stand in columns with nothing to scroll sideways, however long a profile's name or a line.
void EditorToolsTest::lookup_answers_first_and_fits_a_narrow_window()
{
    AppFixture fixture;
    const QString long_name = QStringLiteral("Staging servers of the payment team in the second data centre");
    fixture.write_hosts("127.0.0.1 localhost\n");
    // The second profile has both a long name and a long line, and the third a long IPv6 address,
    // so more than one column is short of room. The base has no line for the name, which leaves
    // three rows.
    fixture.write_store(store_json(
        {{"id-dev", "Dev", "10.1.0.2 api.test\n", true},
         {"id-long", long_name, "10.2.0.1 api.test api api-v1 api-v2 api-internal.payments.example.com # old", true},
         {"id-v6", "IPv6", "fd00:1234:5678:9abc:def0:1234:5678:9abc api.test", false}}));
    fixture.start();
    fixture.root().resize(900, 700);
    fixture.activate();
    press(Qt::Key_L, Qt::ControlModifier);
    HostLookupPanel* panel = fixture.app().tools().lookup_panel();
    panel->open(QStringLiteral("api.test"));
    // Lets the pending layout work finish. The widths and positions measured below are settled
    // only after that.
    QApplication::processEvents();

    QTreeWidget* results = panel->results();
    QCOMPARE(results->topLevelItemCount(), 3);
    QVERIFY(!results->horizontalScrollBar()->isVisible());
    // The header's length is the sum of the column widths, so this holds even if the scroll bar
    // were merely switched off. The minimum of 60 pixels in the loop below keeps a column from
    // being squeezed away to make the others fit.
    QVERIFY(results->header()->length() <= results->viewport()->width());
    for (int column = 0; column < results->columnCount(); ++column)
        QVERIFY2(results->columnWidth(column) >= 60, qPrintable(QString::number(column)));
    // The full name cannot be expected to fit its column at this width, so the tooltip has to give
    // it whole. Row 1 is the long-named profile, second in the store and second in the results.
    QVERIFY(results->topLevelItem(1)->toolTip(1).contains(long_name));

    // The answer: shown first, above the lines, larger than they are, and named for a screen reader.
    QLabel* answer = panel->answer();
    const QString said = QStringLiteral("api.test is answered by 📄 Dev, line 1: 10.1.0.2 api.test");
    QCOMPARE(answer->text(), said);
    QVERIFY(answer->isVisible());
    QVERIFY(answer->geometry().bottom() < results->geometry().top());
    QVERIFY(answer->font().pointSize() > results->font().pointSize());
    QVERIFY(answer->font().bold());
    QCOMPARE(answer->width(), results->width());
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(answer);
    QCOMPARE(readable->text(QAccessible::Name), said);
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(panel);
    // Comes before the result list among the panel's accessible children, so a screen reader going
    // through them in order meets the answer first, as the eye does.
    QVERIFY(whole->indexOfChild(readable) < whole->indexOfChild(QAccessible::queryAccessibleInterface(results)));
}

// Supplies main() with the application object that widgets need and runs the slots. The moc output
// is included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(EditorToolsTest)
#include "tst_editor_tools.moc"
