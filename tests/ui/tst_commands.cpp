// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The profile commands: new, enable and disable with the conflict question, rename, delete, duplicate.
#include "tests/ui/ui_test_support.h"

#include "ui/profile_item.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

// Each test builds its own AppFixture, writes a hosts file and a store, starts the app and runs a
// command through a row, a button or the app itself. Dialog answers are queued before the command,
// because the questions come up while it runs. The checks then look at the app's state, the rows
// and editor, the stored bytes and the messages the helper received. Those messages arrive later,
// so a test waits for an expected one with QTRY_COMPARE and calls settle() before it claims there
// was none. The declaration below lets an optional string be a data column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Several tests compare the base with these exact bytes after a switch is undone or refused, so a
// line that is put back must match to the last character.
const QByteArray BASE = "127.0.0.1 localhost\n10.0.0.1 api.test\n";

// Dev maps api.test like the base does; Prod maps web.test and is enabled.
void start_standard(AppFixture& fixture)
{
    fixture.write_hosts(BASE);
    // Prod's blank lines at both ends matter: copy_profile expects them unchanged in the
    // duplicate.
    fixture.write_store(store_json(
        {{"id-dev", "Dev", "10.0.0.2 api.test", false}, {"id-prod", "Prod", "\n10.0.0.3 web.test\n\n", true}}));
    // Both files have to be in place by now, since the app reads them as it starts.
    fixture.start();
}

std::string base_of(AppFixture& fixture)
{
    // The user's own lines, without the "# [Profile: ...]" sections that the text sent to the
    // helper also holds.
    return fixture.app().state().base_system_hosts;
}

std::string name_at(AppFixture& fixture, std::size_t index)
{
    // Returns a copy, so the result stays valid when the profile is renamed or removed. An index
    // past the end throws.
    return std::string(profile_name(fixture.app().state().profiles.at(index)));
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs before its namesake and
// fills the table whose rows that test is then run with, one call per row.
class CommandsTest final : public QObject {
    Q_OBJECT

private slots:
    void create_profile();
    void prompts_answered_with_nothing_change_nothing_data();
    void prompts_answered_with_nothing_change_nothing();
    void names_with_control_characters_are_refused_data();
    void names_with_control_characters_are_refused();
    void stored_name_with_a_line_feed_keeps_working();
    void rename_profile();
    void copy_profile();
    void delete_profile_data();
    void delete_profile();
    void delete_current_profile_shows_local_hosts();
    void enabling_without_conflicts_asks_nothing();
    void switch_while_hidden_shows_on_the_next_show();
    void conflict_answered_yes_then_disabled();
    void conflict_answered_no_changes_nothing();
    void group_is_set_offered_and_removed();
    void group_refused_or_cancelled_changes_nothing_data();
    void group_refused_or_cancelled_changes_nothing();
    void switching_on_in_a_group_clears_the_other_rows_box();
};

void CommandsTest::create_profile()
{
    AppFixture fixture;
    // The command, not the save timer, must carry the pending edit; a slow run must not see the timer.
    fixture.save_delay_ms = 60'000;
    start_standard(fixture);
    fixture.click_label(0);
    fixture.type(QStringLiteral("# pending"));

    // Blanks around a typed name are dropped, the full-width space U+3000 included, so this
    // creates "Staging".
    fixture.dialogs.answer_text(QStringLiteral("  Staging \u3000"));
    QTest::mouseClick(fixture.root().findChild<QWidget*>(QStringLiteral("new_profile_button")), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.asked.at(0).title, QStringLiteral("New Host Profile"));
    QCOMPARE(fixture.dialogs.asked.at(0).message, QStringLiteral("Enter new profile name:"));
    QCOMPARE(fixture.dialogs.asked.at(0).initial, QString());
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(3));
    const Profile& created = fixture.app().state().profiles.back();
    QCOMPARE(std::string(profile_name(created)), std::string("Staging"));
    QCOMPARE(std::string(profile_content(created)), std::string("# New Hosts Profile\n"));
    QVERIFY(!profile_checked(created));
    // The new profile is selected at once, and that change of selection is when the edit typed
    // into Dev has to be kept.
    QVERIFY(fixture.app().is_current(profile_id(created)));
    QCOMPARE(fixture.header()->text(), QStringLiteral("正在编辑: 📄 Staging"));
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("# New Hosts Profile\n"));
    QCOMPARE(fixture.row_count(), 3);
    // The edits of the profile left behind are kept; the store holds the new profile.
    QCOMPARE(std::string(profile_content(fixture.app().state().profiles.at(0))),
             std::string("10.0.0.2 api.test# pending"));
    QVERIFY(fixture.store_bytes().contains("\"name\": \"Staging\""));
    // Neither change concerns the hosts file: the edit is in Dev, which is off, and the new
    // profile starts off.
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
}

void CommandsTest::prompts_answered_with_nothing_change_nothing_data()
{
    QTest::addColumn<QString>("command");
    // An optional tells the two ways out apart: no value is Cancel, while a blank string is OK
    // pressed on blanks.
    QTest::addColumn<std::optional<QString>>("answer");
    for (const char* command : {"new", "rename", "duplicate"}) {
        QTest::addRow("%s cancelled", command) << QString::fromLatin1(command) << std::optional<QString>();
        QTest::addRow("%s blank", command) << QString::fromLatin1(command) << std::optional<QString>(" \t ");
    }
    QTest::addRow("rename same name") << QStringLiteral("rename") << std::optional<QString>(QStringLiteral("Dev"));
    // Blanks are trimmed before the comparison, so "  Dev " counts as the name it already has.
    QTest::addRow("rename same name with blanks")
        << QStringLiteral("rename") << std::optional<QString>(QStringLiteral("  Dev "));
}

void CommandsTest::prompts_answered_with_nothing_change_nothing()
{
    QFETCH(QString, command);
    QFETCH(std::optional<QString>, answer);
    AppFixture fixture;
    start_standard(fixture);
    // Taken after the start, so whatever the start itself wrote is not mistaken for an effect of
    // the command.
    const QByteArray store = fixture.store_bytes();

    fixture.dialogs.answer_text(answer);
    if (command == QLatin1String("new"))
        fixture.app().create_profile();
    else if (command == QLatin1String("rename"))
        fixture.row(0)->rename_profile();
    else
        fixture.row(0)->copy_profile();

    // Proves the prompt was really shown. Without this, a command that did nothing at all would
    // pass the checks below.
    QVERIFY(fixture.dialogs.script_used_up());
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(2));
    QCOMPARE(name_at(fixture, 0), std::string("Dev"));
    QCOMPARE(fixture.store_bytes(), store);
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
}

void CommandsTest::names_with_control_characters_are_refused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    // Each character sits between other letters, so trimming cannot remove it before the check. In
    // "\x7fX" the escape ends at X because X is not a hex digit; a letter from a to f would be
    // read as part of it.
    const QList<std::pair<const char*, QString>> names = {
        {"line feed", QStringLiteral("Dev\nX")},
        {"carriage return", QStringLiteral("Dev\rX")},
        {"tab", QStringLiteral("Dev\tX")},
        {"bell", QStringLiteral("Dev\aX")},
        {"delete", QStringLiteral("Dev\x7fX")},
        {"next line", QStringLiteral("Dev\u0085X")},
        {"line separator", QStringLiteral("Dev\u2028X")},
        {"paragraph separator", QStringLiteral("Dev\u2029X")},
    };
    // Three commands with eight names each make 24 rows.
    for (const char* command : {"new", "rename", "duplicate"}) {
        for (const auto& [what, name] : names)
            QTest::addRow("%s, %s", command, what) << QString::fromLatin1(command) << name;
    }
}

// A typed name with a line break or another control character is refused with a message, and
// nothing changes: no profile, no name, no store write, no sync.
void CommandsTest::names_with_control_characters_are_refused()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    AppFixture fixture;
    start_standard(fixture);
    const QByteArray store = fixture.store_bytes();
    const std::string base = base_of(fixture);

    fixture.dialogs.answer_text(answer);
    if (command == QLatin1String("new"))
        fixture.app().create_profile();
    else if (command == QLatin1String("rename"))
        fixture.row(1)->rename_profile();
    else
        fixture.row(1)->copy_profile();

    // The one answer was taken, so the prompt came up, and it was not asked again after the
    // refusal.
    QVERIFY(fixture.dialogs.script_used_up());
    QCOMPARE(fixture.dialogs.warnings.size(), std::size_t(1));
    QCOMPARE(fixture.dialogs.warnings[0].title, QStringLiteral("Invalid profile name"));
    QVERIFY(fixture.dialogs.warnings[0].message.contains(QStringLiteral("line breaks")));
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(2));
    QCOMPARE(name_at(fixture, 1), std::string("Prod"));
    QCOMPARE(base_of(fixture), base);
    QCOMPARE(fixture.store_bytes(), store);
    QCOMPARE(fixture.row_count(), 2);
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
}

// A name with a line feed that came in through the store is not refused where it is kept as it is,
// switches its line off on one line, and can be renamed to a clean name.
void CommandsTest::stored_name_with_a_line_feed_keeps_working()
{
    AppFixture fixture;
    fixture.write_hosts(BASE);
    // Written straight to the store, which goes around the check made on typed names.
    fixture.write_store(store_json({{"id-dev", "Dev\nX", "10.0.0.2 api.test", false}}));
    fixture.start();

    fixture.dialogs.answer_yes_no(true);
    fixture.click_check_box(0);
    QCOMPARE(base_of(fixture), std::string("127.0.0.1 localhost\n# [DisabledBy:Dev X] 10.0.0.1 api.test\n"));
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(fixture.helper.messages().first().contains("\n# [DisabledBy:Dev X] 10.0.0.1 api.test\n"));

    // Giving back the very name it has is no change, so the control character in it draws no
    // warning.
    fixture.dialogs.answer_text(QStringLiteral("Dev\nX"));
    fixture.row(0)->rename_profile();
    QVERIFY(fixture.dialogs.warnings.empty());
    QCOMPARE(name_at(fixture, 0), std::string("Dev\nX"));

    fixture.dialogs.answer_text(QStringLiteral("Dev X"));
    fixture.row(0)->rename_profile();
    QVERIFY(fixture.dialogs.warnings.empty());
    QCOMPARE(name_at(fixture, 0), std::string("Dev X"));

    // Switching off looks for markers with the profile's name. After the rename that is "Dev X",
    // just what the marker says, so the base line comes back whole.
    fixture.click_check_box(0);
    QCOMPARE(base_of(fixture), BASE.toStdString());
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
}

void CommandsTest::rename_profile()
{
    AppFixture fixture;
    fixture.write_hosts("# [DisabledBy:Prod] 10.0.0.3 web.test\n");
    // Dev is off and has the marker in the middle of a line, the two cases a search limited to
    // active profiles or line starts would miss.
    fixture.write_store(store_json(
        {{"id-dev", "Dev", "x # [DisabledBy:Prod] y", false}, {"id-prod", "Prod", "10.0.0.3 web.test", true}}));
    fixture.start();
    // Selects the profile to be renamed, so that the header has to follow the new name.
    fixture.click_label(1);

    fixture.dialogs.answer_text(QStringLiteral(" Live "));
    fixture.row(1)->rename_profile();

    QCOMPARE(fixture.dialogs.asked.at(0).title, QStringLiteral("Rename"));
    QCOMPARE(fixture.dialogs.asked.at(0).message, QStringLiteral("Enter new profile name:"));
    QCOMPARE(fixture.dialogs.asked.at(0).initial, QStringLiteral("Prod"));
    QCOMPARE(name_at(fixture, 1), std::string("Live"));
    QCOMPARE(fixture.row(1)->lbl()->text(), QStringLiteral("Live"));
    // Markers move with the name everywhere, also inside a line and in a disabled profile.
    QCOMPARE(base_of(fixture), std::string("# [DisabledBy:Live] 10.0.0.3 web.test\n"));
    QCOMPARE(std::string(profile_content(fixture.app().state().profiles.at(0))),
             std::string("x # [DisabledBy:Live] y"));
    QCOMPARE(fixture.header()->text(), QStringLiteral("正在编辑: 📄 Live"));
    QVERIFY(fixture.store_bytes().contains("\"name\": \"Live\""));
    // Prod is on, and its section in the hosts text carries its name, so the rename alone calls
    // for a write.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(fixture.helper.messages().first().contains("# [Profile: Live]\n10.0.0.3 web.test\n#\n"));
}

void CommandsTest::copy_profile()
{
    AppFixture fixture;
    start_standard(fixture);
    fixture.click_label(1);
    fixture.type(QStringLiteral("10.0.0.4 new.test"));  // not saved yet

    fixture.dialogs.answer_text(QStringLiteral("Prod (Copy)"));
    fixture.row(1)->copy_profile();

    QCOMPARE(fixture.dialogs.asked.at(0).title, QStringLiteral("Duplicate"));
    QCOMPARE(fixture.dialogs.asked.at(0).message, QStringLiteral("Enter name for the duplicated profile:"));
    QCOMPARE(fixture.dialogs.asked.at(0).initial, QStringLiteral("Prod (Copy)"));
    // The copy holds the text as shown, the pending edit included; the source keeps that edit too.
    const std::string shown = "\n10.0.0.3 web.test\n\n10.0.0.4 new.test";
    // The copy goes to the end of the list, so the source keeps index 1 and the copy is index 2.
    const Profile& copy = fixture.app().state().profiles.at(2);
    QCOMPARE(std::string(profile_name(copy)), std::string("Prod (Copy)"));
    QCOMPARE(std::string(profile_content(copy)), shown);
    QCOMPARE(std::string(profile_content(fixture.app().state().profiles.at(1))), shown);
    QVERIFY(!profile_checked(copy));
    // The duplicate needs an id of its own, since the selection and the store tell profiles apart
    // by id.
    QVERIFY(profile_id(copy) != "id-prod");
    QCOMPARE(fixture.row_count(), 3);
    QCOMPARE(fixture.row(2)->lbl()->text(), QStringLiteral("Prod (Copy)"));
    QVERIFY(!fixture.row(2)->cb()->isChecked());
    // The copy is selected for editing.
    QVERIFY(fixture.app().is_current(profile_id(copy)));
    QCOMPARE(fixture.header()->text(), QStringLiteral("正在编辑: 📄 Prod (Copy)"));
    QCOMPARE(fixture.text()->toPlainText(), QString::fromStdString(shown));
    QVERIFY(fixture.store_bytes().contains("Prod (Copy)"));
    // A disabled copy changes nothing in the hosts file; the source's edit goes out with the pending save.
    QTRY_VERIFY(!fixture.app().save_pending());
    // Exactly one message: the edit to Prod, which is on. A second would mean the copy, which is
    // off, had caused a write too.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(fixture.helper.messages().first().contains("10.0.0.4 new.test"));
    QVERIFY(!fixture.helper.messages().first().contains("Prod (Copy)"));
}

void CommandsTest::delete_profile_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("content");
    // Answers in the order asked. The first confirms the deletion; the second is needed only for a
    // profile that is on and asks whether its lines leave the hosts file.
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QByteArray>("expected_base");
    QTest::addColumn<bool>("deleted");

    // Starts with a line Gone had switched off, so each row also shows whether deleting the
    // profile brings that line back.
    const QByteArray base = "127.0.0.1 localhost\n# [DisabledBy:Gone] 10.0.0.1 api.test\n";
    const QByteArray restored = "127.0.0.1 localhost\n10.0.0.1 api.test\n";
    QTest::addRow("not confirmed") << true << QStringLiteral("10.0.0.9 api.test") << QList<bool>{false} << base
                                   << false;
    // For a profile that is off the base is left as it stands, its old marker included.
    QTest::addRow("disabled: one question, base untouched")
        << false << QStringLiteral("10.0.0.9 api.test") << QList<bool>{true} << base << true;
    QTest::addRow("enabled, lines removed")
        << true << QStringLiteral("10.0.0.9 api.test") << QList<bool>{true, true} << restored << true;
    QTest::addRow("enabled, lines kept") << true << QStringLiteral("\n 10.0.0.9 api.test\n\n")
                                         << QList<bool>{true, false}
                                         << restored + "\n# Preserved from deleted profile: Gone\n10.0.0.9 api.test\n"
                                         << true;
    // With nothing but blanks to keep, not even the heading is added.
    QTest::addRow("enabled, blank content kept")
        << true << QStringLiteral(" \n\n") << QList<bool>{true, false} << restored << true;
}

void CommandsTest::delete_profile()
{
    QFETCH(bool, enabled);
    QFETCH(QString, content);
    QFETCH(QList<bool>, answers);
    QFETCH(QByteArray, expected_base);
    QFETCH(bool, deleted);
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n# [DisabledBy:Gone] 10.0.0.1 api.test\n");
    fixture.write_store(
        store_json({{"id-keep", "Keep", "10.0.0.7 keep.test", true}, {"id-gone", "Gone", content, enabled}}));
    fixture.start();
    const QByteArray store = fixture.store_bytes();
    for (bool answer : answers)
        fixture.dialogs.answer_yes_no(answer);

    fixture.row(1)->delete_profile();

    QVERIFY(fixture.dialogs.script_used_up());
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
    QCOMPARE(fixture.dialogs.asked.at(0).title, QStringLiteral("Confirm Delete"));
    QCOMPARE(fixture.dialogs.asked.at(0).message,
             QStringLiteral("Are you sure you want to delete profile [Gone]?\nThis cannot be undone!"));
    // Two queued answers stand for the rows where the profile is on and the deletion is confirmed,
    // the only ones with a second question.
    if (answers.size() == 2) {
        QCOMPARE(fixture.dialogs.asked.at(1).title, QStringLiteral("Remove from System Hosts?"));
        QCOMPARE(fixture.dialogs.asked.at(1).message,
                 QStringLiteral("The profile [Gone] is currently enabled.\n"
                                "Do you want to remove its entries from the system Hosts file as well?\n\n"
                                "(Select 'No' to keep the rules permanently in System Hosts)"));
    }
    QCOMPARE(QByteArray::fromStdString(base_of(fixture)), expected_base);
    // A refused deletion must leave everything alone. The checks after this block hold only once
    // the profile is gone.
    if (!deleted) {
        QCOMPARE(fixture.app().state().profiles.size(), std::size_t(2));
        QCOMPARE(fixture.store_bytes(), store);
        fixture.helper.settle();
        QVERIFY(fixture.helper.messages().isEmpty());
        return;
    }
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(1));
    QCOMPARE(fixture.row_count(), 1);
    // In two of the rows the base still mentions Gone, in a marker or in the heading, so this also
    // shows that the base text is not kept in the store.
    QVERIFY(!fixture.store_bytes().contains("Gone"));
    // A write is expected after each confirmed deletion, even that of a profile that was off.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(!fixture.helper.messages().first().contains("# [Profile: Gone]"));
    // The Local Hosts view shows what was written.
    QCOMPARE(fixture.text()->toPlainText().toUtf8(), fixture.helper.messages().first());
}

void CommandsTest::delete_current_profile_shows_local_hosts()
{
    AppFixture fixture;
    start_standard(fixture);
    fixture.click_label(0);
    // One answer is enough, because Dev is off and the question about its hosts lines is not
    // asked.
    fixture.dialogs.answer_yes_no(true);

    fixture.row(0)->delete_profile();

    // No current id means that Local Hosts is shown. The id of a deleted profile must not stay
    // behind here.
    QVERIFY(!fixture.app().state().current_profile_id);
    QCOMPARE(fixture.header()->text(), QStringLiteral("正在编辑: 🖥️ Local Hosts (包含注入的配置)"));
    // The rows close up after a deletion: Prod was row 1 and is now row 0.
    QCOMPARE(fixture.row(0)->lbl()->text(), QStringLiteral("Prod"));
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
}

void CommandsTest::enabling_without_conflicts_asks_nothing()
{
    AppFixture fixture;
    fixture.write_hosts(BASE);
    // A comment and an address without a host name map nothing, so Names has nothing that could
    // conflict.
    fixture.write_store(store_json(
        {{"id-a", "Names", "# only a comment\n10.0.0.5", false}, {"id-b", "Other", "10.0.0.6 other.test", false}}));
    fixture.start();

    fixture.click_check_box(0);
    fixture.click_check_box(1);

    QVERIFY(fixture.dialogs.asked.empty());
    // The box toggles without selecting its row.
    QVERIFY(!fixture.app().state().current_profile_id);
    QTRY_COMPARE(fixture.helper.messages().size(), 2);
    // Sections follow the order of the store, each closed by a "#" line, and the bare address is
    // passed on as it was typed.
    QVERIFY(fixture.helper.messages().last().contains("# [Profile: Names]\n# only a comment\n10.0.0.5\n#\n"
                                                      "# [Profile: Other]\n10.0.0.6 other.test\n#\n"));
    QVERIFY(profile_checked(fixture.app().state().profiles.at(1)));
    QVERIFY(fixture.store_bytes().contains("\"checked\": true"));
}

// A switch while the window is hidden (from the tray) leaves the editor alone; the window shows the
// text as it now is once it is shown.
void CommandsTest::switch_while_hidden_shows_on_the_next_show()
{
    AppFixture fixture;
    fixture.write_hosts(BASE);
    fixture.write_store(store_json({{"id-a", "Names", "10.0.0.5 names.test", false}}));
    fixture.start();
    QVERIFY(!fixture.text()->toPlainText().contains("names.test"));  // Local Hosts, the list off

    fixture.root().hide();
    QVERIFY(fixture.app().switch_profile(0, true));
    // Waits for the write before showing the window, so that the text to be shown is settled by
    // then.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    fixture.root().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.root()));
    // No retry here: the text has to be current as soon as the window is exposed.
    QVERIFY(fixture.text()->toPlainText().contains("# [Profile: Names]\n10.0.0.5 names.test"));
}

void CommandsTest::conflict_answered_yes_then_disabled()
{
    AppFixture fixture;
    fixture.write_hosts(BASE);
    // Dev collides twice, on api.test with the base and on web.test with Prod, yet only one
    // question may be asked. The two blanks before Prod's address test that its line is later
    // restored exactly.
    fixture.write_store(store_json(
        {{"id-dev", "Dev", "10.0.0.2 api.test web.test", false}, {"id-prod", "Prod", "  10.0.0.3 web.test", true}}));
    fixture.start();
    fixture.click_label(1);  // the conflicting profile is on screen: it is reloaded with its marker

    fixture.dialogs.answer_yes_no(true);
    fixture.click_check_box(0);

    QCOMPARE(fixture.dialogs.asked.size(), std::size_t(1));
    QCOMPARE(fixture.dialogs.asked.at(0).title, QStringLiteral("冲突检测"));
    QVERIFY(fixture.dialogs.asked.at(0).message.startsWith(QStringLiteral("发生冲突！")));
    QVERIFY(fixture.dialogs.asked.at(0).message.contains(QStringLiteral("Local Hosts: 10.0.0.1 api.test")));
    // The report shows the line without its leading blanks, unlike the marked line in the profile
    // itself.
    QVERIFY(fixture.dialogs.asked.at(0).message.contains(QStringLiteral("Profile [Prod]: 10.0.0.3 web.test")));
    QCOMPARE(base_of(fixture), std::string("127.0.0.1 localhost\n# [DisabledBy:Dev] 10.0.0.1 api.test\n"));
    // The marker and one space go in front of the untouched line, so its own two blanks make three
    // spaces here.
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("# [DisabledBy:Dev]   10.0.0.3 web.test"));
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(fixture.helper.messages().first().contains("# [Profile: Dev]\n10.0.0.2 api.test web.test\n#\n"));

    fixture.click_check_box(0);
    QTRY_COMPARE(fixture.helper.messages().size(), 2);
    QCOMPARE(QByteArray::fromStdString(base_of(fixture)), BASE);
    // Taking off the marker and its one space leaves the two leading blanks the line had.
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("  10.0.0.3 web.test"));
    QVERIFY(!fixture.row(0)->cb()->isChecked());
    // Still one question in all: switching a profile off asks nothing.
    QCOMPARE(fixture.dialogs.asked.size(), std::size_t(1));
}

void CommandsTest::conflict_answered_no_changes_nothing()
{
    AppFixture fixture;
    start_standard(fixture);
    const QByteArray store = fixture.store_bytes();

    fixture.dialogs.answer_yes_no(false);
    fixture.click_check_box(0);

    QCOMPARE(fixture.dialogs.asked.size(), std::size_t(1));
    // The click itself had ticked the box, so the refusal has to clear it again.
    QVERIFY(!fixture.row(0)->cb()->isChecked());
    QVERIFY(!profile_checked(fixture.app().state().profiles.at(0)));
    QCOMPARE(QByteArray::fromStdString(base_of(fixture)), BASE);
    QCOMPARE(fixture.store_bytes(), store);
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
}

// Group… puts a profile in a group (offering the groups there are) and takes it out again; the
// row shows its group, the rows without one are as they were, and nothing reaches the hosts file.
void CommandsTest::group_is_set_offered_and_removed()
{
    AppFixture fixture;
    start_standard(fixture);
    // The first change goes through the menu entry; the later ones call group_profile() directly.
    const auto entry = fixture.row(0)->menu()->findChild<QAction*>(QStringLiteral("group_entry"));
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->text(), QStringLiteral("Group…"));

    fixture.dialogs.answer_text(QStringLiteral("  Servers "));
    entry->trigger();
    QCOMPARE(fixture.dialogs.asked.at(0).title, QStringLiteral("Group"));
    QCOMPARE(fixture.dialogs.asked.at(0).message, QStringLiteral("Dev"));
    QCOMPARE(fixture.dialogs.asked.at(0).initial, QString());
    // No profile has a group yet, so there is nothing to offer.
    QVERIFY(fixture.dialogs.offered_groups.isEmpty());
    QCOMPARE(profile_group(fixture.app().state().profiles.at(0)), std::string_view("Servers"));
    QVERIFY(fixture.store_bytes().contains("\"group\": \"Servers\""));
    // Looked up only after the change, since a row without a group has no such label at all.
    const auto* mark = fixture.row(0)->findChild<QLabel*>(QStringLiteral("group_mark"));
    QVERIFY(mark != nullptr);
    QCOMPARE(mark->text(), QStringLiteral("Servers"));
    QVERIFY(fixture.row(1)->findChild<QLabel*>(QStringLiteral("group_mark")) == nullptr);

    // The second profile is offered the first one's group.
    fixture.dialogs.answer_text(QStringLiteral("Servers"));
    fixture.row(1)->group_profile();
    QCOMPARE(fixture.dialogs.offered_groups, QStringList{QStringLiteral("Servers")});
    QCOMPARE(profile_group(fixture.app().state().profiles.at(1)), std::string_view("Servers"));

    // No Group: the record is as it was before.
    const QByteArray before = fixture.store_bytes();
    // An empty string is a real answer meaning no group. Cancel would be an answer without a value
    // and would change nothing.
    fixture.dialogs.answer_text(QString());
    fixture.row(0)->group_profile();
    QCOMPARE(fixture.dialogs.asked.back().initial, QStringLiteral("Servers"));
    // The key itself is removed, not set to an empty string, so the record is again like one that
    // never had a group.
    QVERIFY(!fixture.app().state().profiles.at(0).contains("group"));
    QVERIFY(fixture.row(0)->findChild<QLabel*>(QStringLiteral("group_mark")) == nullptr);
    QVERIFY(fixture.store_bytes() != before);
    QVERIFY(fixture.dialogs.unexpected.isEmpty() && fixture.dialogs.warnings.empty());
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
}

void CommandsTest::group_refused_or_cancelled_changes_nothing_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("warned");
    QTest::newRow("cancelled") << std::optional<QString>() << false;
    // Trimmed first, so " Office " is the group it already has and passes without a warning.
    QTest::newRow("the same group") << std::optional<QString>(QStringLiteral(" Office ")) << false;
    // 65 letters are refused as too long, with a warning.
    QTest::newRow("too long") << std::optional<QString>(QString(65, QLatin1Char('g'))) << true;
    QTest::newRow("a line break") << std::optional<QString>(QStringLiteral("Off\nice")) << true;
}
void CommandsTest::group_refused_or_cancelled_changes_nothing()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, warned);
    AppFixture fixture;
    fixture.write_hosts(BASE);
    // Spelled out as JSON because the store_json rows used in these tests carry only id, name,
    // content and state, with no group.
    fixture.write_store(R"({"profiles": [{"id": "id-dev", "name": "Dev", "content": "", "checked": false,
                           "group": "Office"}]})");
    fixture.start();
    const QByteArray store = fixture.store_bytes();

    fixture.dialogs.answer_text(answer);
    fixture.row(0)->group_profile();

    QCOMPARE(fixture.store_bytes(), store);
    QCOMPARE(profile_group(fixture.app().state().profiles.at(0)), std::string_view("Office"));
    // Cancelling, or choosing the same group, is silent; only a refused name is explained.
    QCOMPARE(fixture.dialogs.warnings.size(), std::size_t(warned ? 1 : 0));
    if (warned) {
        QCOMPARE(fixture.dialogs.warnings.at(0).title, QStringLiteral("Invalid group name"));
        QVERIFY(fixture.dialogs.warnings.at(0).message.endsWith(QStringLiteral("Nothing was changed.")));
    }
}

// The row's box goes through the one switch: the group's other profile goes off in the same write,
// and its row shows it.
void CommandsTest::switching_on_in_a_group_clears_the_other_rows_box()
{
    AppFixture fixture;
    fixture.write_hosts(BASE);
    // Local and Staging share a group and both map app.test. Other is on but in no group, so it
    // has to stay on.
    fixture.write_store(R"({"profiles": [
        {"id": "id-local", "name": "Local", "content": "127.0.0.1 app.test", "checked": true, "group": "Servers"},
        {"id": "id-staging", "name": "Staging", "content": "10.0.0.2 app.test", "checked": false, "group": "Servers"},
        {"id": "id-other", "name": "Other", "content": "10.0.0.6 other.test", "checked": true}]})");
    fixture.start();

    fixture.click_check_box(1);

    QVERIFY(fixture.dialogs.asked.empty());  // Local's line is not asked about: it goes off
    QVERIFY(!fixture.row(0)->cb()->isChecked());
    QVERIFY(fixture.row(1)->cb()->isChecked());
    QVERIFY(fixture.row(2)->cb()->isChecked());
    // One message for both changes: with a write per profile there would be two, and for a moment
    // the hosts file would hold both or neither.
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    const QByteArray written = fixture.helper.messages().first();
    QVERIFY(!written.contains("# [Profile: Local]"));
    // Staging's section is followed directly by Other's, in store order, with nothing of Local
    // left between or before them.
    QVERIFY(written.contains("# [Profile: Staging]\n10.0.0.2 app.test\n#\n# [Profile: Other]"));
}

// Supplies main() with a QApplication and runs the slots. The generated file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
