// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window used from the keyboard alone: the shortcuts of the commands, walking the list, the row
// menu, and the focus mark.
#include "tests/ui/ui_test_support.h"

#include "ui/profile_item.h"
#include "ui/window_actions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

// Both files are written before start(), so the app finds them when it comes up. Row index and
// profile index agree: 0 is Alpha, 1 is Beta, 2 is Gamma, and only Beta is switched on. No profile
// is selected yet, so Local Hosts is shown. The window is activated last, since keyboard focus
// needs an active window.
void start_with_three(AppFixture& fixture)
{
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"id-a", "Alpha", "10.0.0.1 a.test", false},
                                    {"id-b", "Beta", "10.0.0.2 b.test", true},
                                    {"id-c", "Gamma", "10.0.0.3 c.test", false}}));
    fixture.start();
    fixture.activate();
}

QWidget* local_hosts(AppFixture& fixture)
{
    // Found by object name, so renaming the widget object makes this null; the callers use the
    // result without a check.
    return fixture.root().findChild<QWidget*>(QStringLiteral("sys_hosts_lbl"));
}

QWidget* new_profile_button(AppFixture& fixture)
{
    return fixture.root().findChild<QWidget*>(QStringLiteral("new_profile_button"));
}

// Presses keys where the user's keys go: into the widget with the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Looked up at each press, because the key before may have moved the focus. If nothing has the
    // focus, the failure is recorded but only this helper returns.
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

QByteArray row_state(const QWidget* widget)
{
    return widget->property("rowState").toByteArray();
}

}  // namespace

// Each test starts an app of its own through start_with_three, puts the focus somewhere, and sends
// keys with press(). The outcome is then read from the app's state, from the widgets, from the
// questions noted in fixture.dialogs, and from the messages that reached fixture.helper. Answers
// to questions are queued before the key that leads to them. What arrives through the event loop
// is waited for with the QTRY macros, while plain checks show that something has happened by the
// time the key press returns.
class KeyboardTest final : public QObject {
    Q_OBJECT

private slots:
    void shortcuts_run_the_commands_data();
    void shortcuts_run_the_commands();
    void row_commands_follow_the_focused_row();
    void save_now_runs_the_pending_save_only();
    void quit_takes_the_close_path();
    void row_menu_shows_the_shortcuts();
    void arrows_walk_the_list_with_local_hosts_first();
    void space_toggles_the_focused_row_only();
    void menu_key_opens_the_row_menu_data();
    void menu_key_opens_the_row_menu();
    void tab_and_ctrl_tab_move_between_editor_and_list();
    void focused_row_after_delete_is_its_neighbour();
    void focus_mark_keeps_the_row_colours();
    void new_profile_takes_the_keyboard_to_its_editor_data();
    void new_profile_takes_the_keyboard_to_its_editor();
};

void KeyboardTest::shortcuts_run_the_commands_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("title");
    // The text the prompt opens with: nothing for a new profile, and a text made from the current
    // name for the other two.
    QTest::addColumn<QString>("initial");
    QTest::addRow("new profile") << QKeySequence(Qt::CTRL | Qt::Key_N) << "New Host Profile"
                                 << "";
    QTest::addRow("rename") << QKeySequence(Qt::Key_F2) << "Rename"
                            << "Beta";
    QTest::addRow("duplicate") << QKeySequence(Qt::CTRL | Qt::Key_D) << "Duplicate"
                               << "Beta (Copy)";
}

// From the editor, with Beta being edited: each shortcut asks its command's question about Beta.
void KeyboardTest::shortcuts_run_the_commands()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, title);
    QFETCH(QString, initial);
    AppFixture fixture;
    start_with_three(fixture);
    fixture.click_label(1);
    // Moves the focus off the list, so the command has to find Beta as the profile being edited
    // and not through a focused row.
    fixture.text()->setFocus();

    // An answer without a text: the test looks at what was asked, not at what would come of it.
    fixture.dialogs.answer_text(std::nullopt);
    // The sequences here have a single combination each, so element 0 is all of it. press() wants
    // the key and its modifiers apart.
    press(keys[0].key(), keys[0].keyboardModifiers());

    QCOMPARE(fixture.dialogs.asked.size(), std::size_t(1));
    QCOMPARE(fixture.dialogs.asked.at(0).title, title);
    QCOMPARE(fixture.dialogs.asked.at(0).initial, initial);
    QVERIFY2(fixture.dialogs.unexpected.isEmpty(), qPrintable(fixture.dialogs.unexpected.join(", ")));
}

void KeyboardTest::row_commands_follow_the_focused_row()
{
    AppFixture fixture;
    start_with_three(fixture);
    fixture.click_label(1);

    // Ctrl+E switches the profile being edited: Beta goes off, nothing is asked.
    fixture.text()->setFocus();
    press(Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!fixture.row(1)->cb()->isChecked());
    QVERIFY(!profile_checked(fixture.app().state().profiles[1]));
    // Beta was on, so switching it off changes the hosts text, and that reaches the helper through
    // the event loop.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);

    // On a focused row, the row's profile counts, not the one being edited.
    fixture.row(2)->setFocus();
    fixture.dialogs.answer_text(QStringLiteral("Delta"));
    press(Qt::Key_F2);
    QCOMPARE(fixture.dialogs.asked.back().initial, QStringLiteral("Gamma"));
    QCOMPARE(fixture.row(2)->lbl()->text(), QStringLiteral("Delta"));
    // Renaming a focused row must not select it.
    QVERIFY(fixture.app().is_current("id-b"));
    // The rebuilt list keeps the focus on the renamed row.
    QCOMPARE(QApplication::focusWidget(), fixture.row(2));

    // With Local Hosts shown and focused, the row commands have nothing to work on.
    fixture.app().select_profile(std::nullopt);
    local_hosts(fixture)->setFocus();
    // The rename above has already asked a question, so the count is compared with this and not
    // with zero.
    const std::size_t asked = fixture.dialogs.asked.size();
    press(Qt::Key_F2);
    press(Qt::Key_Delete);
    press(Qt::Key_D, Qt::ControlModifier);
    press(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(fixture.dialogs.asked.size(), asked);
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(3));
}

void KeyboardTest::save_now_runs_the_pending_save_only()
{
    AppFixture fixture;
    // A minute is longer than the test runs, so the timer can't save and any write comes from
    // Ctrl+S. It has to be set before the app starts.
    fixture.save_delay_ms = 60'000;
    start_with_three(fixture);
    fixture.click_label(1);
    const QByteArray stored = fixture.store_bytes();

    // Nothing pending: nothing is written, so a change made by another program meanwhile survives.
    press(Qt::Key_S, Qt::ControlModifier);
    // Compares the whole file, so even a write that changed no profile but laid the text out
    // otherwise would show.
    QCOMPARE(fixture.store_bytes(), stored);

    fixture.type(QStringLiteral(" www.b.test"));
    QVERIFY(fixture.app().save_pending());
    press(Qt::Key_S, Qt::ControlModifier);
    // Checked without waiting: the save has to be done when the key press returns, and the store
    // has to hold the new text at once. Only the helper's message is waited for.
    QVERIFY(!fixture.app().save_pending());
    QVERIFY(fixture.store_bytes().contains("10.0.0.2 b.test www.b.test"));
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    // Beta is switched on, so its text also goes into the hosts file, here with a line feed that
    // the typed text did not have.
    QVERIFY(fixture.helper.messages().at(0).contains("10.0.0.2 b.test www.b.test\n"));
}

void KeyboardTest::quit_takes_the_close_path()
{
    AppFixture fixture;
    // Keeps the typed change unsaved until Ctrl+Q, so the change can reach the helper only by way
    // of the quit.
    fixture.save_delay_ms = 60'000;
    start_with_three(fixture);
    fixture.click_label(1);
    fixture.type(QStringLiteral(" www.b.test"));

    press(Qt::Key_Q, Qt::ControlModifier);

    QVERIFY(!fixture.root().isVisible());
    fixture.helper.settle();
    // Order matters: the hosts text with the typed change goes first and the shutdown last. The
    // other way round, the helper would be told to stop before it had the change.
    QCOMPARE(fixture.helper.messages().size(), 2);
    QVERIFY(fixture.helper.messages().at(0).contains("www.b.test"));
    QCOMPARE(fixture.helper.messages().at(1), QByteArray("__SHUTDOWN__"));
}

void KeyboardTest::row_menu_shows_the_shortcuts()
{
    AppFixture fixture;
    start_with_three(fixture);
    QStringList entries;
    // Each entry reads "text=shortcut", such as "Rename=F2", and one without a shortcut ends in
    // "=". toString() gives the portable form by default, so the result does not depend on the
    // platform's key names. The comparison also fixes the order of the entries.
    for (QAction* action : fixture.row(0)->menu()->actions())
        entries << action->text() + QLatin1Char('=') + action->shortcut().toString();
    // Group… has no key of its own: the menu (its key, or the pointer) reaches it.
    QCOMPARE(entries, (QStringList{QStringLiteral("Delete=Del"), QStringLiteral("Rename=F2"),
                                   QStringLiteral("Duplicate=Ctrl+D"), QStringLiteral("Group…=")}));

    WindowActions& actions = fixture.app().actions();
    // New and Save are compared with the platform's standard keys; the ones below are fixed
    // combinations.
    QCOMPARE(actions.new_profile()->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(actions.save_now()->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(actions.quit()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(actions.rename()->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(actions.remove()->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(actions.duplicate()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QCOMPARE(actions.try_again()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QCOMPARE(actions.toggle()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
}

void KeyboardTest::arrows_walk_the_list_with_local_hosts_first()
{
    AppFixture fixture;
    start_with_three(fixture);
    local_hosts(fixture)->setFocus();

    press(Qt::Key_Down);
    // An arrow key moves focus and selection together, so each step checks both.
    QVERIFY(fixture.app().is_current("id-a"));
    QCOMPARE(QApplication::focusWidget(), fixture.row(0));
    QCOMPARE(fixture.header()->text(), QStringLiteral("正在编辑: 📄 Alpha"));
    press(Qt::Key_Down);
    QVERIFY(fixture.app().is_current("id-b"));
    QCOMPARE(QApplication::focusWidget(), fixture.row(1));
    // From Beta, End goes to the last row, whatever lies between.
    press(Qt::Key_End);
    QVERIFY(fixture.app().is_current("id-c"));
    QCOMPARE(QApplication::focusWidget(), fixture.row(2));
    press(Qt::Key_Down);  // the last row stays
    QVERIFY(fixture.app().is_current("id-c"));
    press(Qt::Key_Up);
    QVERIFY(fixture.app().is_current("id-b"));
    press(Qt::Key_Home);
    // No current profile means that Local Hosts is shown. Home goes there and not to the first
    // profile.
    QVERIFY(!fixture.app().state().current_profile_id.has_value());
    QCOMPARE(QApplication::focusWidget(), local_hosts(fixture));
    press(Qt::Key_Up);  // Local Hosts is first
    QVERIFY(!fixture.app().state().current_profile_id.has_value());

    // Tab reaches a row without selecting it; Return selects it.
    press(Qt::Key_Tab);
    // The focus has moved on but the selection has not, which is where Tab differs from the arrow
    // keys.
    QCOMPARE(QApplication::focusWidget(), fixture.row(0));
    QVERIFY(!fixture.app().state().current_profile_id.has_value());
    press(Qt::Key_Return);
    QVERIFY(fixture.app().is_current("id-a"));
    QCOMPARE(QApplication::focusWidget(), fixture.row(0));
}

void KeyboardTest::space_toggles_the_focused_row_only()
{
    AppFixture fixture;
    start_with_three(fixture);
    fixture.click_label(1);
    // Beta stays the one being edited while Alpha has the focus, so a toggle of the wrong profile
    // would show.
    fixture.row(0)->setFocus();

    press(Qt::Key_Space);

    QVERIFY(fixture.row(0)->cb()->isChecked());
    // The tick box and the stored state are separate, and both have to follow the key.
    QVERIFY(profile_checked(fixture.app().state().profiles[0]));
    QVERIFY(fixture.app().is_current("id-b"));  // toggling does not select
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    // Alpha is on now, so its line is part of the hosts text that was sent.
    QVERIFY(fixture.helper.messages().at(0).contains("10.0.0.1 a.test"));
    QCOMPARE(QApplication::focusWidget(), fixture.row(0));

    press(Qt::Key_Space);
    QVERIFY(!fixture.row(0)->cb()->isChecked());
    QVERIFY(!profile_checked(fixture.app().state().profiles[0]));
}

void KeyboardTest::menu_key_opens_the_row_menu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::addRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void KeyboardTest::menu_key_opens_the_row_menu()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppFixture fixture;
    start_with_three(fixture);
    ProfileItem* row = fixture.row(1);
    // Focused but not selected, so that the last check can tell whether opening the menu selects
    // the row.
    row->setFocus();

    press(key, Qt::KeyboardModifiers(modifiers));

    QTRY_VERIFY(row->menu()->isVisible());
    // An open popup takes the keyboard and mouse for itself, so it is closed before the test goes
    // on.
    row->menu()->close();
    QVERIFY(!fixture.app().state().current_profile_id.has_value());
}

void KeyboardTest::tab_and_ctrl_tab_move_between_editor_and_list()
{
    AppFixture fixture;
    start_with_three(fixture);
    fixture.click_label(1);
    fixture.text()->setFocus();

    // Tab types a tab in the editor; Ctrl+Tab leaves it for the item being edited.
    press(Qt::Key_Tab, Qt::ControlModifier);
    // The focus goes to Beta's row, the one being edited, and not to the top of the list.
    QCOMPARE(QApplication::focusWidget(), fixture.row(1));
    QVERIFY(!fixture.text()->toPlainText().contains(QLatin1Char('\t')));
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), fixture.text());
    // Qt reports Shift with Tab as a key of its own, Key_Backtab. Backwards from the editor leads
    // to the New Host Profile button, not to the widget that comes just before the editor in the
    // Tab order.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), new_profile_button(fixture));

    // The order: Local Hosts, the rows from the top, the sidebar's buttons from the New Host Profile
    // button down, the editor.
    local_hosts(fixture)->setFocus();
    QList<QWidget*> order;
    // Seven steps from Local Hosts: three rows, three buttons, then the editor.
    for (int i = 0; i < 7; ++i) {
        press(Qt::Key_Tab);
        order << QApplication::focusWidget();
    }
    auto* history = fixture.root().findChild<QWidget*>(QStringLiteral("history_button"));
    auto* new_remote = fixture.root().findChild<QWidget*>(QStringLiteral("new_remote_profile_button"));
    QCOMPARE(order, (QList<QWidget*>{fixture.row(0), fixture.row(1), fixture.row(2), new_profile_button(fixture),
                                     history, new_remote, fixture.text()}));
    // The walk passed over all the rows, yet Beta is still the profile being edited.
    QVERIFY(fixture.app().is_current("id-b"));
}

void KeyboardTest::focused_row_after_delete_is_its_neighbour()
{
    AppFixture fixture;
    start_with_three(fixture);
    fixture.row(1)->setFocus();

    // Answers are used in the order they are queued, so these two must stand in the order of the
    // questions.
    fixture.dialogs.answer_yes_no(true);  // delete Beta
    fixture.dialogs.answer_yes_no(true);  // it is enabled: remove its lines too
    press(Qt::Key_Delete);

    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(2));
    // Gamma has moved up from index 2 into Beta's place, and the focus has to be on that row of
    // the rebuilt list.
    QCOMPARE(fixture.row(1)->lbl()->text(), QStringLiteral("Gamma"));
    QCOMPARE(QApplication::focusWidget(), fixture.row(1));
    // Both answers were taken, so both questions were really asked.
    QVERIFY(fixture.dialogs.script_used_up());

    // In the editor, Delete deletes text, not the profile.
    fixture.click_label(0);
    fixture.text()->setFocus();
    fixture.text()->moveCursor(QTextCursor::Start);
    press(Qt::Key_Delete);
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(2));
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("0.0.0.1 a.test"));
}

void KeyboardTest::focus_mark_keeps_the_row_colours()
{
    AppFixture fixture;
    start_with_three(fixture);
    fixture.click_label(1);
    const QColor mark(QStringLiteral("#007FD4"));

    // Row 0 is at rest and row 1 is the selected one, so the mark is tried over both backgrounds.
    for (int index : {0, 1}) {
        ProfileItem* row = fixture.row(index);
        const QByteArray state = row_state(row);
        // Without the focus the corner must not have the mark's colour, or the checks after
        // setFocus() would prove nothing.
        QCOMPARE(row->grab().toImage().pixelColor(0, 0) == mark, false);
        row->setFocus();
        QTRY_VERIFY(row->hasFocus());
        const QImage focused = row->grab().toImage();
        QCOMPARE(focused.pixelColor(0, 0), mark);
        // Together with the first corner this shows that the mark runs round the whole row and not
        // along one side.
        QCOMPARE(focused.pixelColor(focused.width() - 1, focused.height() - 1), mark);
        // Inside the mark, the row keeps its resting or selected colour.
        QCOMPARE(row_state(row), state);
        QCOMPARE(focused.pixelColor(2, 2), QColor(index == 1 ? "#37373D" : "#252526"));
    }

    QWidget* sys = local_hosts(fixture);
    sys->setFocus();
    QCOMPARE(sys->grab().toImage().pixelColor(0, 0), mark);
    // The focus has gone to Local Hosts, so the row that had it last must have lost its mark.
    QCOMPARE(fixture.row(1)->grab().toImage().pixelColor(0, 0) == mark, false);
}

void KeyboardTest::new_profile_takes_the_keyboard_to_its_editor_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("from_row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");  // the new profile's text
    // The text differs by command: a new profile starts with a comment line, a duplicate with
    // Beta's own text.
    QTest::addRow("new profile, from Local Hosts") << QKeySequence(Qt::CTRL | Qt::Key_N) << false << "Staging"
                                                   << "# New Hosts Profile\n";
    QTest::addRow("duplicate, from a row") << QKeySequence(Qt::CTRL | Qt::Key_D) << true << "Beta 2"
                                           << "10.0.0.2 b.test";
}

// A first run from the keyboard: the command, a name typed into the real prompt, Return, and the next
// keys go into the new profile, at its end; a space types a space rather than switching the view.
void KeyboardTest::new_profile_takes_the_keyboard_to_its_editor()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, from_row);
    QFETCH(QString, name);
    QFETCH(QString, text);
    AppFixture fixture;
    // Set before the app starts, so that the commands open the real prompt and not the scripted
    // answers used by the other tests.
    fixture.real_dialogs = true;
    start_with_three(fixture);
    if (from_row)
        fixture.row(1)->setFocus();
    else
        local_hosts(fixture)->setFocus();

    // Queued before the key press, because press() may not return until the prompt has closed. The
    // lambda waits for the prompt to show up, then types into it. It takes name by reference,
    // which holds as this function outlives the prompt.
    QTimer::singleShot(0, [&name] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* line = QApplication::activeModalWidget()->findChild<QLineEdit*>();
        QVERIFY(line != nullptr);
        // For a duplicate the prompt opens with a name already in it. The profile ends up with
        // exactly the typed name, so the typing has to replace that text and not add to it.
        QTest::keyClicks(line, name);
        QTest::keyClick(line, Qt::Key_Return);
    });
    press(keys[0].key(), keys[0].keyboardModifiers());
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    fixture.activate();  // as the window manager does once the prompt is gone

    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(4));
    // A new profile goes to the end of the list, after the three from the store, which makes its
    // row number 3.
    const Profile& created = fixture.app().state().profiles.back();
    QCOMPARE(QString::fromStdString(std::string(profile_name(created))), name);
    QVERIFY(fixture.app().is_current(profile_id(created)));
    QCOMPARE(fixture.row(3)->property("rowState").toByteArray(), QByteArray("selected"));
    QTRY_COMPARE(QApplication::focusWidget(), fixture.text());
    QCOMPARE(fixture.text()->toPlainText(), text);
    // The caret has to be after the last character: 20 for the new profile's text, 15 for the copy
    // of Beta's.
    QCOMPARE(fixture.text()->textCursor().position(), int(text.size()));

    QWidget* editor = QApplication::focusWidget();
    // In the copy this ends Beta's line; in the new profile, whose text already ends in a line
    // feed, it leaves a blank line before the typed one.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("10.9.9.9 next.test"));
    QCOMPARE(fixture.text()->toPlainText(), text + QStringLiteral("\n10.9.9.9 next.test"));
    QVERIFY(fixture.app().is_current(profile_id(created)));
    // Waits for the delayed save to run by itself; no save command is given here. After that the
    // profile in the state has to hold the typed text too.
    QTRY_VERIFY(!fixture.app().save_pending());
    QCOMPARE(QString::fromStdString(std::string(profile_content(fixture.app().state().profiles.back()))),
             text + QStringLiteral("\n10.9.9.9 next.test"));
}

// Makes the QApplication that focus, menus and prompts need, then runs the slots in the order they
// are declared.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
