// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window open while corvanectl, the real executable in a process of its own, changes the same
// store: the window's list follows what the command line wrote, and neither side's changes are lost.
// Only verbs that leave /etc/hosts alone are used (add, rename, set of a profile that is off, list,
// show), so no root and no private namespace are needed.
#include "tests/ui/ui_test_support.h"

#include <QDir>
#include <QFileInfo>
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

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// corvanectl finds its store under $XDG_DATA_HOME/Corvane; the window is given the same file.
void place_store_for_corvanectl(AppFixture& fixture)
{
    QVERIFY(QDir(fixture.dir.path()).mkpath(QStringLiteral("Corvane")));
    fixture.store_path = fixture.dir.filePath(QStringLiteral("Corvane/data.json"));
}

void start_with_two_profiles(AppFixture& fixture)
{
    place_store_for_corvanectl(fixture);
    fixture.write_store(store_json({{ALPHA, QStringLiteral("Alpha"), QStringLiteral("10.0.0.1 a.test\n"), false},
                                    {BETA, QStringLiteral("Beta"), QStringLiteral("10.0.0.2 b.test\n"), false}}));
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start();
}

// corvanectl run to its end on the fixture's store; the window's event loop is not run meanwhile,
// so whatever it notices, it notices afterwards.
Run corvanectl(const AppFixture& fixture, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), fixture.dir.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), fixture.dir.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANECTL_EXECUTABLE), arguments);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

#define CORVANECTL_OK(run)                                                                                             \
    do {                                                                                                               \
        const Run done_ = (run);                                                                                       \
        QVERIFY2(done_.code == 0, done_.err.constData());                                                              \
    } while (false)

QJsonArray stored_list(const AppFixture& fixture)
{
    return QJsonDocument::fromJson(fixture.store_bytes()).object().value("profiles").toArray();
}

QStringList stored_names(const AppFixture& fixture)
{
    QStringList names;
    for (const QJsonValue& value : stored_list(fixture))
        names << value.toObject().value("name").toString();
    return names;
}

QJsonObject stored_profile(const AppFixture& fixture, const QString& id)
{
    for (const QJsonValue& value : stored_list(fixture)) {
        if (value.toObject().value("id").toString() == id)
            return value.toObject();
    }
    return {};
}

QStringList window_names(AppFixture& fixture)
{
    QStringList names;
    for (const Profile& profile : fixture.app().state().profiles)
        names << QString::fromStdString(std::string(profile_name(profile)));
    return names;
}

// The id corvanectl printed in "Added NAME (ID), off".
QString added_id(const QByteArray& out)
{
    const qsizetype open = out.lastIndexOf('(');
    const qsizetype close = out.lastIndexOf(')');
    return open < 0 || close < open ? QString() : QString::fromUtf8(out.mid(open + 1, close - open - 1));
}

}  // namespace

class WindowWithCorvanectlTest final : public QObject {
    Q_OBJECT

private slots:
    void window_follows_while_idle();
    void pending_edit_and_outside_changes_are_both_kept_data();
    void pending_edit_and_outside_changes_are_both_kept();
    void profile_made_in_the_window_is_seen_by_corvanectl();
};

void WindowWithCorvanectlTest::window_follows_while_idle()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);
    fixture.click_label(1);
    QVERIFY(fixture.app().is_current(BETA.toStdString()));

    const Run added = corvanectl(fixture, {"add", "Gamma", "-"}, "10.0.0.3 c.test\n");
    QVERIFY2(added.code == 0, added.err.constData());
    const QString gamma = added_id(added.out);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.row_count(), 3, 1500);
    QCOMPARE(window_names(fixture), (QStringList{"Alpha", "Beta", "Gamma"}));
    QCOMPARE(QString::fromStdString(std::string(profile_id(fixture.app().state().profiles.back()))), gamma);
    QVERIFY2(fixture.status()->text().contains(QStringLiteral("reloaded")), qPrintable(fixture.status()->text()));

    // The profile being shown is renamed and given new text: header and editor follow, the
    // selection stays on it.
    CORVANECTL_OK(corvanectl(fixture, {"rename", "Beta", "Beta 2"}));
    QTRY_COMPARE_WITH_TIMEOUT(window_names(fixture), (QStringList{"Alpha", "Beta 2", "Gamma"}), 1500);
    QTRY_VERIFY2(fixture.header()->text().endsWith(QStringLiteral("Beta 2")), qPrintable(fixture.header()->text()));
    CORVANECTL_OK(corvanectl(fixture, {"set", BETA, "-"}, "10.0.0.22 b.test\n"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.text()->toPlainText(), QStringLiteral("10.0.0.22 b.test\n"), 1500);
    QVERIFY(fixture.app().is_current(BETA.toStdString()));

    // Following is no edit: nothing saved over corvanectl's writing, nothing sent to the helper.
    QVERIFY(!fixture.app().save_pending());
    QVERIFY(!fixture.text()->document()->isModified());
    QCOMPARE(stored_names(fixture), (QStringList{"Alpha", "Beta 2", "Gamma"}));
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
}

void WindowWithCorvanectlTest::pending_edit_and_outside_changes_are_both_kept_data()
{
    // Whether the window has taken in corvanectl's change before it saves, or finds it only when its
    // save reads the store under the lock.
    QTest::addColumn<bool>("noticed_first");
    QTest::newRow("noticed before the save") << true;
    QTest::newRow("found by the save") << false;
}

void WindowWithCorvanectlTest::pending_edit_and_outside_changes_are_both_kept()
{
    QFETCH(bool, noticed_first);
    AppFixture fixture;
    fixture.save_delay_ms = 60'000;  // the edit stays pending until the test saves it
    start_with_two_profiles(fixture);
    fixture.click_label(0);
    fixture.type(QStringLiteral("10.0.0.9 mine.test"));
    QVERIFY(fixture.app().save_pending());

    // Another profile, and a new name for the very profile being edited.
    const Run added = corvanectl(fixture, {"add", "Gamma", "-"}, "10.0.0.3 c.test\n");
    QVERIFY2(added.code == 0, added.err.constData());
    const QString gamma = added_id(added.out);
    CORVANECTL_OK(corvanectl(fixture, {"rename", ALPHA, "Alpha Renamed"}));

    if (noticed_first) {
        QTRY_COMPARE_WITH_TIMEOUT(fixture.row_count(), 3, 1500);
        QVERIFY2(fixture.status()->text().contains(QStringLiteral("merged with your unsaved edits")),
                 qPrintable(fixture.status()->text()));
        QCOMPARE(window_names(fixture), (QStringList{"Alpha Renamed", "Beta", "Gamma"}));
        // The typed text is still on screen and still to be saved.
        QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.1 a.test\n10.0.0.9 mine.test"));
        QVERIFY(fixture.app().save_pending());
    }
    fixture.app().flush_pending_save();

    QCOMPARE(stored_names(fixture), (QStringList{"Alpha Renamed", "Beta", "Gamma"}));
    QCOMPARE(stored_profile(fixture, ALPHA).value("content").toString(),
             QStringLiteral("10.0.0.1 a.test\n10.0.0.9 mine.test"));
    QCOMPARE(stored_profile(fixture, gamma).value("content").toString(), QStringLiteral("10.0.0.3 c.test\n"));
    QCOMPARE(stored_profile(fixture, gamma).value("checked").toBool(), false);
    // The window shows what it wrote, and corvanectl reads the same.
    QTRY_COMPARE(window_names(fixture), (QStringList{"Alpha Renamed", "Beta", "Gamma"}));
    QCOMPARE(fixture.row_count(), 3);
    const Run shown = corvanectl(fixture, {"show", "Alpha Renamed"});
    QVERIFY2(shown.code == 0, shown.err.constData());
    QCOMPARE(shown.out, QByteArray("10.0.0.1 a.test\n10.0.0.9 mine.test"));
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
}

void WindowWithCorvanectlTest::profile_made_in_the_window_is_seen_by_corvanectl()
{
    AppFixture fixture;
    start_with_two_profiles(fixture);

    fixture.dialogs.answer_text(QStringLiteral("Staging"));
    QTest::mouseClick(fixture.root().findChild<QWidget*>(QStringLiteral("new_profile_button")), Qt::LeftButton);
    QCOMPARE(fixture.row_count(), 3);
    const QString staging = QString::fromStdString(std::string(profile_id(fixture.app().state().profiles.back())));
    fixture.type(QStringLiteral("10.0.0.5 staging.test\n"));
    QTRY_VERIFY(!fixture.app().save_pending());

    const Run listed = corvanectl(fixture, {"list", "--json"});
    QVERIFY2(listed.code == 0, listed.err.constData());
    QJsonParseError error;
    const QJsonArray list = QJsonDocument::fromJson(listed.out, &error).array();
    QVERIFY2(error.error == QJsonParseError::NoError, listed.out.constData());
    QCOMPARE(list.size(), 3);
    const QJsonObject last = list.at(2).toObject();
    QCOMPARE(last.value("id").toString(), staging);
    QCOMPARE(last.value("name").toString(), QStringLiteral("Staging"));
    QCOMPARE(last.value("checked").toBool(), false);
    QCOMPARE(last.value("lines").toInt(), 2);
    const Run shown = corvanectl(fixture, {"show", staging});
    QVERIFY2(shown.code == 0, shown.err.constData());
    QCOMPARE(shown.out, QByteArray("# New Hosts Profile\n10.0.0.5 staging.test\n"));

    // And back: corvanectl's change to it reaches the window, which keeps it on its next save.
    CORVANECTL_OK(corvanectl(fixture, {"rename", "Staging", "Staging 2"}));
    QTRY_COMPARE_WITH_TIMEOUT(window_names(fixture), (QStringList{"Alpha", "Beta", "Staging 2"}), 1500);
    fixture.type(QStringLiteral("10.0.0.6 more.test"));
    QTRY_VERIFY(!fixture.app().save_pending());
    QCOMPARE(stored_profile(fixture, staging).value("name").toString(), QStringLiteral("Staging 2"));
    QCOMPARE(stored_profile(fixture, staging).value("content").toString(),
             QStringLiteral("# New Hosts Profile\n10.0.0.5 staging.test\n10.0.0.6 more.test"));
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
}

QTEST_MAIN(WindowWithCorvanectlTest)
#include "tst_window_with_corvanectl.moc"
