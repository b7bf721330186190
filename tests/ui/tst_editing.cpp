// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The editor: what it shows, and when edits reach the store and the helper.
#include "tests/ui/ui_test_support.h"

#include "ui/hosts_editor.h"
#include "ui/profile_item.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

// Contains no managed block, so a block seen in the editor or in a helper message was added by the
// app.
const QByteArray BASE = "127.0.0.1 localhost\n";

void start_with_two_profiles(AppFixture& fixture)
{
    fixture.write_hosts(BASE);
    fixture.write_store(
        store_json({{"id-a", "Dev", "10.0.0.1 api.test", true}, {"id-b", "Prod", "10.0.0.2 web.test\n", false}}));
    fixture.start();
}

// Long enough to come into the editor in several slices.
QString long_content()
{
    // The count covers the first slice and two later ones, and the closing line comes on top. That
    // line has its own name, so a test can look for it to see that the tail was not lost, and it
    // has no newline, so the exact end of the text is checked too.
    QString text;
    const int lines = HostsEditor::FIRST_SLICE_LINES + 2 * HostsEditor::SLICE_LINES;
    for (int n = 0; n < lines; ++n)
        text += QStringLiteral("0.0.0.0 ad-%1.test\n").arg(n);
    return text + QStringLiteral("0.0.0.0 last.test");
}

void start_with_a_long_profile(AppFixture& fixture, const QString& long_text)
{
    fixture.write_hosts(BASE);
    fixture.write_store(store_json({{"id-a", "Dev", "10.0.0.1 api.test", true}, {"id-l", "Long", long_text, false}}));
    fixture.start();
    // Start-up has to be finished first, so that a status text or a pending save seen later comes
    // from the test's own steps.
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
}

// The cast gives access to loading(), which tells whether later slices are still to come.
HostsEditor* editor_of(const AppFixture& fixture)
{
    return qobject_cast<HostsEditor*>(fixture.text());
}

}  // namespace

// The tests drive the whole app through AppFixture and look at what an edit should reach: the
// profiles in memory, the bytes of the store and the messages to the helper. Where the timing of a
// save matters, save_delay_ms is set before the fixture starts.
class EditingTest final : public QObject {
    Q_OBJECT

private slots:
    void start_shows_local_hosts_and_saves_nothing();
    void one_save_per_burst_from_the_first_keystroke();
    void loads_schedule_nothing();
    void local_hosts_edits_keep_the_managed_block();
    void local_hosts_without_markers_data();
    void local_hosts_without_markers();
    void profile_content_is_saved_exactly();
    void selecting_the_current_item_keeps_its_edits();
    void leaving_a_record_without_content_adds_the_member();
    void undo_history_belongs_to_the_item_on_screen();
    void long_profile_first_keystroke_saves_once_data();
    void long_profile_first_keystroke_saves_once();
    void long_profile_is_read_whole_during_its_load_data();
    void long_profile_is_read_whole_during_its_load();
    void leaving_a_long_profile_drops_its_load();
};

void EditingTest::start_shows_local_hosts_and_saves_nothing()
{
    AppFixture fixture;
    // Kept as bytes for the comparison at the end, which would also catch a start that merely
    // reformats the file.
    const QByteArray store = store_json({{"id-a", "Dev", "10.0.0.1 api.test", true}});
    fixture.write_store(store);
    fixture.write_hosts(BASE);
    fixture.start();

    QCOMPARE(fixture.header()->text(), QStringLiteral("正在编辑: 🖥️ Local Hosts (包含注入的配置)"));
    // The view is the base, an empty line and the block with the checked profile. Dev's content
    // has no final newline, yet the "#" that closes its section stands on a line of its own.
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("127.0.0.1 localhost\n\n"
                                                           "# === BEGIN CORVANE PROFILES ===\n"
                                                           "# 此区块由 Corvane 自动管理，请勿手动修改\n"
                                                           "# [Profile: Dev]\n"
                                                           "10.0.0.1 api.test\n"
                                                           "#\n"
                                                           "# === END CORVANE PROFILES ===\n"));
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    QVERIFY(!fixture.app().save_pending());
    // Settling comes before the check for an empty list, because a late message would otherwise go
    // unnoticed.
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
    QCOMPARE(fixture.store_bytes(), store);
    QCOMPARE(fixture.launches, 1);
}

void EditingTest::one_save_per_burst_from_the_first_keystroke()
{
    AppFixture fixture;
    // All limits below derive from this: the save is due at 300 ms or later and before 600 ms, and
    // the typing loop gives up at 900 ms.
    fixture.save_delay_ms = 300;
    start_with_two_profiles(fixture);
    fixture.click_label(1);

    QElapsedTimer since_first_key;
    since_first_key.start();
    fixture.type(QStringLiteral("x"));
    QCOMPARE(fixture.status()->text(), QStringLiteral("Editing..."));
    // Keep typing: a save that each keystroke postponed would never come while this runs.
    int keys = 1;
    // If every keystroke restarted the wait, the save would stay pending until the loop gives up
    // at 900 ms, and the check against 600 ms would fail. With the wait counted from the first
    // key, the loop ends soon after 300 ms.
    while (fixture.app().save_pending() && since_first_key.elapsed() < 3 * fixture.save_delay_ms) {
        fixture.type(QStringLiteral("y"));
        ++keys;
        // Waiting runs the event loop, without which the save timer could not fire and the pending
        // flag would not clear.
        QTest::qWait(20);
    }
    // Read before settling, so that the time the helper takes is not counted as save delay.
    const qint64 saved_after = since_first_key.elapsed();
    fixture.helper.settle();
    QCOMPARE(fixture.helper.messages().size(), 1);
    QVERIFY2(saved_after >= fixture.save_delay_ms, qPrintable(QString::number(saved_after)));
    QVERIFY2(saved_after < 2 * fixture.save_delay_ms, qPrintable(QString::number(saved_after)));
    // Makes sure there was a burst at all: one save for one or two keys would prove nothing about
    // postponing.
    QVERIFY(keys > 3);
    QVERIFY(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")));
    // The store is JSON, so the newline is found there as a backslash and an "n". Only the "x" is
    // looked for after it, since the number of "y" keys varies from run to run.
    QVERIFY(fixture.store_bytes().contains("10.0.0.2 web.test\\nx"));

    // The save cleared the flag: the next keystroke starts a new wait, and only one.
    fixture.type(QStringLiteral("z"));
    QVERIFY(fixture.app().save_pending());
    QTRY_COMPARE(fixture.helper.messages().size(), 2);
    QVERIFY(!fixture.app().save_pending());
    fixture.helper.settle();
    // The count is checked again after settling, to catch a second save that comes late for the
    // same keystroke.
    QCOMPARE(fixture.helper.messages().size(), 2);
}

void EditingTest::loads_schedule_nothing()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);
    // Taken after the start, so the comparison below covers the item switches alone.
    const QByteArray store = fixture.store_bytes();

    fixture.click_label(0);
    QCOMPARE(fixture.header()->text(), QStringLiteral("正在编辑: 📄 Dev"));
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.1 api.test"));
    // A load leaves the cursor at the end, so a user who starts typing adds to the profile.
    QCOMPARE(fixture.text()->textCursor().position(), fixture.text()->toPlainText().size());
    fixture.click_label(1);
    // Going back to Local Hosts covers the third kind of switch, from a profile to the merged
    // view, which is also filled in by the program and must not count as an edit.
    QTest::mouseClick(fixture.root().findChild<QLabel*>(QStringLiteral("sys_hosts_lbl")), Qt::LeftButton);

    QVERIFY(!fixture.app().save_pending());
    QVERIFY(!fixture.text()->document()->isModified());
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
    QCOMPARE(fixture.store_bytes(), store);
}

void EditingTest::local_hosts_edits_keep_the_managed_block()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);

    // One line for the base, one typed inside the block, which the next save rebuilds.
    QTextCursor cursor = fixture.text()->textCursor();
    // At the very start the typed line falls in front of the base, outside the block, so it must
    // survive the save.
    cursor.movePosition(QTextCursor::Start);
    fixture.text()->setTextCursor(cursor);
    fixture.type_here(QStringLiteral("10.9.9.9 mine.test\n"));
    cursor = fixture.text()->document()->find(QStringLiteral("10.0.0.1 api.test"));
    // find() leaves its match selected, and typing would replace it. This move drops the selection
    // and goes to the start of the text line; "block" is Qt's word for a line here, not the
    // managed block.
    cursor.movePosition(QTextCursor::StartOfBlock);
    fixture.text()->setTextCursor(cursor);
    fixture.type_here(QStringLiteral("10.6.6.6 lost.test\n"));

    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    // The helper gets the full hosts text: "mine.test" is in the base, and the block holds only
    // Dev's stored content, without "lost.test".
    QCOMPARE(fixture.helper.messages().first(), QByteArray("10.9.9.9 mine.test\n127.0.0.1 localhost\n\n"
                                                           "# === BEGIN CORVANE PROFILES ===\n"
                                                           "# 此区块由 Corvane 自动管理，请勿手动修改\n"
                                                           "# [Profile: Dev]\n"
                                                           "10.0.0.1 api.test\n"
                                                           "#\n"
                                                           "# === END CORVANE PROFILES ===\n"));
    // The remembered base ends before the block and also lacks the empty line that separates the
    // two, so repeated saves do not pile up empty lines.
    QCOMPARE(fixture.app().state().base_system_hosts, std::string("10.9.9.9 mine.test\n127.0.0.1 localhost\n"));
}

void EditingTest::local_hosts_without_markers_data()
{
    QTest::addColumn<QString>("removed_line");
    // The expected base also fixes a detail of the first row: the end marker left behind does not
    // become part of the base, while the empty line, the notice, the profile header and the "#"
    // do.
    QTest::addColumn<QByteArray>("expected_base");
    // Without its begin marker the block's lines are ordinary base lines.
    QTest::addRow("begin marker deleted")
        << QStringLiteral("# === BEGIN CORVANE PROFILES ===")
        << QByteArray("127.0.0.1 localhost\n\n# 此区块由 Corvane 自动管理，请勿手动修改\n"
                      "# [Profile: Dev]\n10.0.0.1 api.test\n#\n");
    // Without its end marker the block runs to the end of the text.
    QTest::addRow("end marker deleted") << QStringLiteral("# === END CORVANE PROFILES ===")
                                        << QByteArray("127.0.0.1 localhost\n");
}

void EditingTest::local_hosts_without_markers()
{
    QFETCH(QString, removed_line);
    QFETCH(QByteArray, expected_base);
    AppFixture fixture;
    start_with_two_profiles(fixture);

    // The cursor is null if the marker is not in the text; otherwise it selects just the marker.
    // Taking in the next character removes the newline too, so no extra empty line is left to
    // upset the expected base.
    QTextCursor cursor = fixture.text()->document()->find(removed_line);
    QVERIFY(!cursor.isNull());
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);  // the whole line
    // Through the document: the keyboard cannot change the block in this view.
    cursor.removeSelectedText();

    // A change made through the document must schedule a save just as typing does.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QCOMPARE(QByteArray::fromStdString(fixture.app().state().base_system_hosts), expected_base);
}

void EditingTest::profile_content_is_saved_exactly()
{
    AppFixture fixture;
    fixture.write_hosts(BASE);
    // Leading and trailing blank lines, a no-break space and a line separator are the user's own.
    const QString content = QStringLiteral("\n\n10.0.0.1\u00a0api.test\u2028tail\n\n");
    fixture.write_store(store_json({{"id-a", "Dev", content, true}}));
    fixture.start();
    fixture.click_label(0);

    // The "#" lands behind the two trailing newlines, which turns them into inner lines that
    // trimming leaves alone. In the block below, only the two leading newlines are gone; the first
    // "#" is the typed one and the second closes the section.
    fixture.type(QStringLiteral("#"));
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    const std::string stored(profile_content(fixture.app().state().profiles.at(0)));
    // QTextDocument::toPlainText() turns a no-break space into a plain space and a line separator
    // into a newline, so content read from the editor that way would fail this comparison.
    QCOMPARE(QString::fromStdString(stored), content + QStringLiteral("#"));
    // Only the block trims it.
    QVERIFY(fixture.helper.messages().first().contains("# [Profile: Dev]\n10.0.0.1\u00a0api.test\u2028tail\n\n#\n#\n"));
}

void EditingTest::selecting_the_current_item_keeps_its_edits()
{
    AppFixture fixture;
    fixture.save_delay_ms = 5000;  // the reload, not the timer, must carry the edit
    start_with_two_profiles(fixture);
    fixture.click_label(1);
    fixture.type(QStringLiteral("# edited"));

    // The click reloads the row from memory, so the editor text has to be copied there first; in
    // the reverse order the reload would bring back the old content and lose "# edited".
    fixture.click_label(1);
    QCOMPARE(std::string(profile_content(fixture.app().state().profiles.at(1))),
             std::string("10.0.0.2 web.test\n# edited"));
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.2 web.test\n# edited"));
    // The reloaded text equals what is in memory, so it counts as unmodified again, although the
    // save is still to come.
    QVERIFY(!fixture.text()->document()->isModified());
}

// Selecting a record that has no "content" and moving on gives it "content": "" after its own
// members, as copying the (empty) editor text would, though the unchanged text is not copied.
void EditingTest::leaving_a_record_without_content_adds_the_member()
{
    AppFixture fixture;
    fixture.write_hosts(BASE);
    fixture.write_store(R"({"profiles": [{"id": "id-a", "name": "Bare", "checked": false, "colour": "red"},
                                         {"id": "id-b", "name": "Odd", "content": 7},
                                         {"id": "id-c", "name": "Other", "content": "10.0.0.2 web.test"}]})");
    fixture.start();
    fixture.click_label(0);
    QCOMPARE(fixture.text()->toPlainText(), QString());
    // Each click leaves the record before it: this one completes "Bare", the next one "Odd".
    fixture.click_label(1);
    fixture.click_label(2);
    const ProfileList& profiles = fixture.app().state().profiles;
    // The comparison is on the dumped text, so it checks the order of members as well: the unknown
    // "colour" keeps its place and "content" is added last.
    QCOMPARE(profiles.at(0).dump(),
             std::string(R"({"id":"id-a","name":"Bare","checked":false,"colour":"red","content":""})"));
    // A "content" that is not a string is treated as empty: the 7 is replaced by "" when the
    // record is left.
    QCOMPARE(profiles.at(1).dump(), std::string(R"({"id":"id-b","name":"Odd","content":""})"));

    // The next save writes it.
    fixture.type(QStringLiteral("#"));
    // The edit is in "Other", yet "Bare" is written too, since a save writes all the profiles. The
    // file is indented, unlike dump(), hence the line break and spaces in the text searched for.
    QTRY_VERIFY(fixture.store_bytes().contains("\"colour\": \"red\",\n      \"content\": \"\"\n"));
}

void EditingTest::undo_history_belongs_to_the_item_on_screen()
{
    AppFixture fixture;
    // Long enough that no save comes between the typing and the undo checks.
    fixture.save_delay_ms = 5000;
    start_with_two_profiles(fixture);
    fixture.click_label(0);
    fixture.type(QStringLiteral("abc"));
    QVERIFY(fixture.text()->document()->isUndoAvailable());
    // One undo takes back all three letters, because Qt merges consecutive typing into one step.
    // The loaded text stays, as the load itself must not be an undo step.
    QTest::keyClick(fixture.text(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.1 api.test"));

    fixture.type(QStringLiteral("abc"));
    fixture.click_label(1);
    QVERIFY(!fixture.text()->document()->isUndoAvailable());
    // An undo right after the switch must change nothing: it may neither bring Dev's text into
    // Prod nor empty Prod's freshly loaded text.
    QTest::keyClick(fixture.text(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.2 web.test\n"));
}

void EditingTest::long_profile_first_keystroke_saves_once_data()
{
    QTest::addColumn<bool>("during_load");
    // The value is compared with loading() right after the keystroke, so a row fails if it did not
    // type at the moment it names.
    QTest::addRow("typed while the later lines come in") << true;
    QTest::addRow("typed after the load") << false;
}

void EditingTest::long_profile_first_keystroke_saves_once()
{
    QFETCH(bool, during_load);
    AppFixture fixture;
    fixture.save_delay_ms = 300;
    const QString long_text = long_content();
    start_with_a_long_profile(fixture, long_text);
    fixture.click_label(1);
    HostsEditor* editor = editor_of(fixture);
    // Checked straight after the click, before the event loop gets a chance to bring in the later
    // slices.
    QVERIFY(editor->loading());
    if (!during_load) {
        // The program's slices are not edits.
        QTRY_VERIFY(!editor->loading());
        QVERIFY(!editor->document()->isModified());
        QVERIFY(!fixture.app().save_pending());
        QCOMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    }

    // A cursor made from the document stands at position 0, so the "#" goes in front of the first
    // line while later slices are still to be added behind. The expected content is therefore "#"
    // followed by the whole long text.
    editor->setTextCursor(QTextCursor(editor->document()));
    fixture.type_here(QStringLiteral("#"));
    QVERIFY(editor->loading() == during_load);
    QCOMPARE(fixture.status()->text(), QStringLiteral("Editing..."));
    QVERIFY(fixture.app().save_pending());

    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    fixture.helper.settle();
    // The lines that arrive after the keystroke must not schedule a save of their own, so there is
    // still one message after settling.
    QCOMPARE(fixture.helper.messages().size(), 1);
    // Comparing the full content shows that the save did not store only the slices present when
    // the key was pressed.
    QCOMPARE(QString::fromStdString(std::string(profile_content(fixture.app().state().profiles.at(1)))),
             QStringLiteral("#") + long_text);
}

void EditingTest::long_profile_is_read_whole_during_its_load_data()
{
    // Three ways of reading the editor before its load is done; in each of them, taking just the
    // visible slices would cut off the profile's tail.
    QTest::addColumn<QString>("reader");
    QTest::addRow("save") << QStringLiteral("save");
    QTest::addRow("close") << QStringLiteral("close");
    QTest::addRow("switch") << QStringLiteral("switch");
}

void EditingTest::long_profile_is_read_whole_during_its_load()
{
    QFETCH(QString, reader);
    AppFixture fixture;
    const QString long_text = long_content();
    start_with_a_long_profile(fixture, long_text);
    fixture.click_label(1);
    HostsEditor* editor = editor_of(fixture);
    editor->setTextCursor(QTextCursor(editor->document()));
    fixture.type_here(QStringLiteral("#"));
    // Without this check the test could pass on a finished load and prove nothing.
    QVERIFY(editor->loading());

    // The save is triggered directly, because waiting for the timer would run the event loop and
    // could let the load finish first.
    if (reader == QLatin1String("save"))
        fixture.app().trigger_save();
    else if (reader == QLatin1String("close"))
        fixture.app().on_close();
    else
        fixture.click_label(0);

    const QString expected = QStringLiteral("#") + long_text;
    QCOMPARE(QString::fromStdString(std::string(profile_content(fixture.app().state().profiles.at(1)))), expected);
    // Saving and closing write the store at once. Switching only copies the text into memory and
    // leaves the file to the pending save, so the "#" is not expected there yet.
    if (reader != QLatin1String("switch"))
        QVERIFY(QString::fromUtf8(fixture.store_bytes()).contains(QStringLiteral("#0.0.0.0 ad-0.test")));
    // Holds for all three rows: after a switch the file still has the long content the test began
    // with, and after the other two it must have the complete new one.
    QVERIFY(QString::fromUtf8(fixture.store_bytes()).contains(QStringLiteral("0.0.0.0 last.test")));
}

void EditingTest::leaving_a_long_profile_drops_its_load()
{
    AppFixture fixture;
    start_with_a_long_profile(fixture, long_content());
    const QByteArray store = fixture.store_bytes();
    fixture.click_label(1);
    QVERIFY(editor_of(fixture)->loading());
    fixture.click_label(0);

    // The load has to end with the switch itself, before any event is processed.
    QVERIFY(!editor_of(fixture)->loading());
    // Gives a slice that is still queued the chance to run; if it did, lines of the long profile
    // would show up behind Dev's text in the next check.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.1 api.test"));
    QVERIFY(!fixture.text()->document()->isModified());
    QVERIFY(!fixture.app().save_pending());
    // The long profile was left half loaded and unedited, so nothing of it may be written back,
    // least of all a shortened version.
    QCOMPARE(fixture.store_bytes(), store);
}

QTEST_MAIN(EditingTest)
#include "tst_editing.moc"
