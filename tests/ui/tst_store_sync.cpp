// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window and a second program writing the same store: the window follows changes made outside,
// and neither side's profiles are lost when both write.
#include "tests/ui/ui_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

const QString ALPHA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString BETA = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString GAMMA = QStringLiteral("cccccccc-0000-4000-8000-000000000003");

QByteArray two_profiles()
{
    return store_json({{ALPHA, QStringLiteral("Alpha"), QStringLiteral("10.0.0.1 a.test\n"), false},
                       {BETA, QStringLiteral("Beta"), QStringLiteral("10.0.0.2 b.test\n"), false}});
}

void start_with_two_profiles(AppFixture& fixture)
{
    fixture.write_store(two_profiles());
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start();
}

// The second program, run to its end.
void run_tool(const AppFixture& fixture, QStringList arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(STORE_WRITER_TOOL), QStringList{fixture.store_path} + arguments);
    QVERIFY2(tool.waitForFinished(10000), "the store writer did not finish");
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
             tool.readAllStandardError().constData());
}

// id -> record, from the store file as it is now.
QMap<QString, QJsonObject> stored_profiles(const AppFixture& fixture)
{
    QMap<QString, QJsonObject> records;
    const QJsonArray list = QJsonDocument::fromJson(fixture.store_bytes()).object().value("profiles").toArray();
    for (const QJsonValue& value : list)
        records.insert(value.toObject().value("id").toString(), value.toObject());
    return records;
}

QStringList stored_names(const AppFixture& fixture)
{
    QStringList names;
    const QJsonArray list = QJsonDocument::fromJson(fixture.store_bytes()).object().value("profiles").toArray();
    for (const QJsonValue& value : list)
        names << value.toObject().value("name").toString();
    return names;
}

}  // namespace

class StoreSyncTest final : public QObject {
    Q_OBJECT

private slots:
    void follows_outside_changes_when_nothing_is_pending();
    void outside_rename_of_the_shown_profile_changes_only_the_header();
    void outside_add_while_editing_keeps_both();
    void both_sides_changing_one_profile_keeps_a_copy();
    void save_waits_for_the_lock_and_merges_what_it_finds();
    void unreadable_outside_change_keeps_the_profiles();
    void list_holds_still_while_a_dialog_waits();
};

void StoreSyncTest::follows_outside_changes_when_nothing_is_pending()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);
    fixture.click_label(1);
    QVERIFY(fixture.app().is_current(BETA.toStdString()));

    run_tool(fixture, {"set", BETA, "10.0.0.22 b.test\n"});
    run_tool(fixture, {"add", GAMMA, "Gamma", "10.0.0.3 c.test\n"});
    QTRY_COMPARE(fixture.row_count(), 3);
    QTRY_COMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.22 b.test\n"));
    // The selection follows the profile, not its place.
    QVERIFY(fixture.app().is_current(BETA.toStdString()));
    QVERIFY2(fixture.status()->text().contains(QStringLiteral("reloaded")), qPrintable(fixture.status()->text()));
    QVERIFY(!fixture.app().save_pending());
    QVERIFY(!fixture.text()->document()->isModified());

    // The profile being shown is removed elsewhere: the editor falls back to Local Hosts.
    const QByteArray written_by_tool_before = fixture.store_bytes();
    run_tool(fixture, {"remove", BETA});
    QTRY_COMPARE(fixture.row_count(), 2);
    QVERIFY(!fixture.app().state().current_profile_id.has_value());
    QVERIFY(fixture.header()->text().contains(QStringLiteral("Local Hosts")));
    QVERIFY(fixture.store_bytes() != written_by_tool_before);
    QCOMPARE(stored_names(fixture), (QStringList{"Alpha", "Gamma"}));
    // A reload is no edit: nothing is saved or sent.
    QVERIFY(!fixture.app().save_pending());
    QCOMPARE(fixture.helper.messages().size(), 0);
}

void StoreSyncTest::outside_rename_of_the_shown_profile_changes_only_the_header()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);
    fixture.click_label(1);
    QTextCursor cursor = fixture.text()->textCursor();
    cursor.setPosition(4);
    fixture.text()->setTextCursor(cursor);

    const QByteArray renamed =
        store_json({{ALPHA, QStringLiteral("Alpha"), QStringLiteral("10.0.0.1 a.test\n"), false},
                    {BETA, QStringLiteral("Beta 测试"), QStringLiteral("10.0.0.2 b.test\n"), false}});
    run_tool(fixture, {"raw", QString::fromUtf8(renamed)});
    QTRY_VERIFY2(fixture.header()->text().endsWith(QStringLiteral("Beta 测试")), qPrintable(fixture.header()->text()));
    // The text was not loaded again: the insertion point stays where it was.
    QCOMPARE(fixture.text()->textCursor().position(), 4);
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.2 b.test\n"));

    // Its text changed as well: the editor shows the new one.
    const QByteArray rewritten =
        store_json({{ALPHA, QStringLiteral("Alpha"), QStringLiteral("10.0.0.1 a.test\n"), false},
                    {BETA, QStringLiteral("Beta 测试"), QStringLiteral("10.0.0.3 c.test\n"), false}});
    run_tool(fixture, {"raw", QString::fromUtf8(rewritten)});
    QTRY_COMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.3 c.test\n"));
    QVERIFY(!fixture.text()->document()->isModified());
}

void StoreSyncTest::outside_add_while_editing_keeps_both()
{
    AppFixture fixture;
    fixture.save_delay_ms = 60000;  // the edit stays pending until the test saves it
    start_with_two_profiles(fixture);
    fixture.click_label(0);
    fixture.type(QStringLiteral("10.0.0.9 mine.test"));
    QVERIFY(fixture.app().save_pending());

    run_tool(fixture, {"add", GAMMA, "Gamma", "10.0.0.3 c.test\n"});
    QTRY_COMPARE(fixture.row_count(), 3);
    QVERIFY2(fixture.status()->text().contains(QStringLiteral("merged with your unsaved edits")),
             qPrintable(fixture.status()->text()));
    // The pending edit is still on screen and still to be saved.
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.1 a.test\n10.0.0.9 mine.test"));
    QVERIFY(fixture.app().save_pending());

    fixture.app().flush_pending_save();
    const QMap<QString, QJsonObject> stored = stored_profiles(fixture);
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[ALPHA].value("content").toString(), QStringLiteral("10.0.0.1 a.test\n10.0.0.9 mine.test"));
    QCOMPARE(stored[GAMMA].value("content").toString(), QStringLiteral("10.0.0.3 c.test\n"));
    QCOMPARE(stored_names(fixture), (QStringList{"Alpha", "Beta", "Gamma"}));
}

void StoreSyncTest::both_sides_changing_one_profile_keeps_a_copy()
{
    AppFixture fixture;
    fixture.save_delay_ms = 60000;
    start_with_two_profiles(fixture);
    fixture.click_label(0);
    fixture.type(QStringLiteral("# ours"));

    run_tool(fixture, {"set", ALPHA, "# theirs\n"});
    QTRY_COMPARE(fixture.row_count(), 3);
    QVERIFY2(fixture.status()->text().contains(QStringLiteral("\"Alpha (changed elsewhere)\"")),
             qPrintable(fixture.status()->text()));
    fixture.app().flush_pending_save();

    QCOMPARE(stored_names(fixture), (QStringList{"Alpha", "Alpha (changed elsewhere)", "Beta"}));
    const QJsonArray list = QJsonDocument::fromJson(fixture.store_bytes()).object().value("profiles").toArray();
    QCOMPARE(list[0].toObject().value("content").toString(), QStringLiteral("10.0.0.1 a.test\n# ours"));
    QCOMPARE(list[1].toObject().value("content").toString(), QStringLiteral("# theirs\n"));
    QCOMPARE(list[1].toObject().value("checked").toBool(), false);
    // Saved with the next edit's "Editing...", the note is gone; until then every status says it.
    QVERIFY(fixture.status()->text().contains(QStringLiteral("changed elsewhere")));
}

void StoreSyncTest::save_waits_for_the_lock_and_merges_what_it_finds()
{
    AppFixture fixture;
    fixture.save_delay_ms = 60000;
    start_with_two_profiles(fixture);
    fixture.click_label(0);
    fixture.type(QStringLiteral("10.0.0.9 mine.test"));

    // The other program holds the lock, has read the store and writes a new profile in a moment.
    QProcess tool;
    tool.start(QStringLiteral(STORE_WRITER_TOOL),
               {fixture.store_path, "add", GAMMA, "Gamma", "10.0.0.3 c.test\n", "700"});
    QVERIFY(tool.waitForReadyRead(10000));
    QCOMPARE(tool.readAllStandardOutput(), QByteArray("locked\n"));

    fixture.app().flush_pending_save();  // waits for the lock, then reads what the other wrote
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);

    QCOMPARE(stored_names(fixture), (QStringList{"Alpha", "Beta", "Gamma"}));
    QCOMPARE(stored_profiles(fixture)[ALPHA].value("content").toString(),
             QStringLiteral("10.0.0.1 a.test\n10.0.0.9 mine.test"));
    // The window shows what it wrote.
    QCOMPARE(fixture.row_count(), 3);
    QTRY_VERIFY2(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")),
                 qPrintable(fixture.status()->text()));
}

void StoreSyncTest::unreadable_outside_change_keeps_the_profiles()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);

    run_tool(fixture, {"raw", "{\"profiles\": [ half written"});
    QTRY_VERIFY2(fixture.status()->text().contains(QStringLiteral("cannot be read now")),
                 qPrintable(fixture.status()->text()));
    QCOMPARE(fixture.row_count(), 2);

    // The next save keeps the unreadable file aside before writing the profiles back.
    fixture.click_label(1);
    fixture.type(QStringLiteral("# more"));
    QTRY_VERIFY(!fixture.app().save_pending());
    QCOMPARE(stored_names(fixture), (QStringList{"Alpha", "Beta"}));
    const QStringList kept = QDir(fixture.dir.path()).entryList({QStringLiteral("data.json.corrupt-*")});
    QCOMPARE(kept.size(), 1);
    QFile copy(fixture.dir.filePath(kept.front()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("{\"profiles\": [ half written"));
}

void StoreSyncTest::list_holds_still_while_a_dialog_waits()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);
    fixture.click_label(0);
    fixture.type(QStringLiteral("# pending"));
    QVERIFY(fixture.app().save_pending());

    // A command asking a question: its row's place in the list must hold until it is answered.
    QDialog question(&fixture.root());
    question.setModal(true);
    question.show();
    QVERIFY(QApplication::activeModalWidget() != nullptr);
    run_tool(fixture, {"add", GAMMA, "Gamma", "10.0.0.3 c.test\n"});
    QTest::qWait(3 * fixture.save_delay_ms);
    QCOMPARE(fixture.row_count(), 2);
    QVERIFY(fixture.app().save_pending());

    question.accept();
    QTRY_COMPARE(fixture.row_count(), 3);
    QTRY_VERIFY(!fixture.app().save_pending());
    QCOMPARE(stored_names(fixture), (QStringList{"Alpha", "Beta", "Gamma"}));
    QCOMPARE(stored_profiles(fixture)[ALPHA].value("content").toString(), QStringLiteral("10.0.0.1 a.test\n# pending"));
}

QTEST_MAIN(StoreSyncTest)
#include "tst_store_sync.moc"
