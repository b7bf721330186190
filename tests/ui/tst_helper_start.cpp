// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Starting the helper as the window sees it: what the status bar says while it starts, when it cannot
// be started, when the prompt is refused or the helper ends, and starting it again.
#include "tests/ui/ui_test_support.h"

#include "commands/helper_starter.h"
#include "ui/window_actions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

QPushButton* try_again_button(AppFixture& fixture)
{
    return fixture.root().findChild<QPushButton*>(QStringLiteral("try_again_button"));
}

writer::LauncherExit pkexec_exit(int code, std::string output)
{
    return {writer::LaunchRoute::pkexec, false, code, std::move(output)};
}

}  // namespace

class HelperStartTest final : public QObject {
    Q_OBJECT

private slots:
    void says_what_happens_while_starting_data();
    void says_what_happens_while_starting();
    void refused_prompt_can_be_tried_again_data();
    void refused_prompt_can_be_tried_again();
    void launcher_that_cannot_start_can_be_tried_again();
    void build_tree_helper_is_not_elevated();
    void helper_ending_later_is_reported();
    void closing_stops_following_the_launcher();
    void helper_started_by_hand_ends_try_again_data();
    void helper_started_by_hand_ends_try_again();
    void waiting_is_said_only_while_a_helper_starts();
    void helper_gone_later_can_be_started_again();
};

void HelperStartTest::says_what_happens_while_starting_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("text");
    QTest::addRow("through the prompt") << int(writer::LaunchRoute::pkexec)
                                        << "Starting the background helper: waiting for the administrator password…";
    QTest::addRow("as root") << int(writer::LaunchRoute::direct) << "Starting the background helper…";
}

void HelperStartTest::says_what_happens_while_starting()
{
    QFETCH(int, route);
    QFETCH(QString, text);
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start(false, writer::LaunchResult::started(writer::LaunchRoute(route)));

    QCOMPARE(fixture.status()->text(), text);
    QVERIFY(!try_again_button(fixture)->isVisible());
    QVERIFY(!fixture.app().actions().try_again()->isEnabled());
    // Once the helper answers, the window is ready.
    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
}

void HelperStartTest::refused_prompt_can_be_tried_again_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("by_button");
    QTest::addRow("dismissed, Ctrl+R") << 126 << ""
                                       << "The administrator prompt was dismissed, so the background "
                                          "helper did not start"
                                       << false;
    QTest::addRow("no agent, button")
        << 127 << "Error executing command as another user: No authentication agent found.\n"
        << "No authentication agent is running to show the administrator prompt: start one, then press Try again "
           "(Ctrl+R)"
        << true;
    // pkexec 122 started from a menu, with no agent: it tries a terminal prompt instead, and has no terminal.
    QTest::addRow("no agent, no terminal, Ctrl+R")
        << 127
        << "Error creating textual authentication agent: Error opening current controlling terminal for the process "
           "(`/dev/tty'): No such device or address\n"
        << "No authentication agent is running to show the administrator prompt: start one, then press Try again "
           "(Ctrl+R)"
        << false;
}

void HelperStartTest::refused_prompt_can_be_tried_again()
{
    QFETCH(int, code);
    QFETCH(QString, output);
    QFETCH(QString, text);
    QFETCH(bool, by_button);
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start(false);
    fixture.activate();

    fixture.launcher.exit = pkexec_exit(code, output.toStdString());
    QTRY_COMPARE(fixture.status()->text(), text);
    QVERIFY(try_again_button(fixture)->isVisible());
    QVERIFY(fixture.app().actions().try_again()->isEnabled());
    // The launcher has been reaped: nothing polls it any more.
    QTest::qWait(5 * fixture.probe_interval_ms);
    QCOMPARE(fixture.launcher.polls_after_exit, 0);

    fixture.launcher.exit.reset();
    if (by_button)
        QTest::mouseClick(try_again_button(fixture), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(fixture.launches, 2);
    QCOMPARE(fixture.status()->text(), QString::fromUtf8(HelperStarter::WAITING_FOR_PASSWORD_TEXT));
    QVERIFY(!try_again_button(fixture)->isVisible());
    // While the second prompt is open, Try again does nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(fixture.launches, 2);

    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
}

void HelperStartTest::launcher_that_cannot_start_can_be_tried_again()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start(false, writer::LaunchResult::failure("cannot start pkexec: [Errno 2] No such file or directory"));

    QCOMPARE(fixture.status()->text(),
             QStringLiteral("Could not start the background helper: cannot start pkexec: [Errno 2] No such file or "
                            "directory"));
    QVERIFY(try_again_button(fixture)->isVisible());
    fixture.app().actions().try_again()->trigger();
    QCOMPARE(fixture.launches, 2);
}

// A helper file that the user could change is not handed to the prompt; the window says what to do
// instead, and trying again cannot help.
void HelperStartTest::build_tree_helper_is_not_elevated()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"p-1", "Dev", "10.0.0.1 a.test\n", false}}));
    fixture.start(false, {writer::LaunchResult::Kind::needs_installed_helper, writer::LaunchRoute::pkexec,
                          "the folder /home/u/corvane/build/bin belongs to uid 1000, not root"});
    fixture.activate();

    QCOMPARE(fixture.status()->text(),
             QStringLiteral("Writing /etc/hosts needs an installed Corvane: build and install the package (bash "
                            "scripts/package.sh), then start corvane from the menu"));
    QVERIFY(!try_again_button(fixture)->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(fixture.launches, 1);

    // A save then waits for a helper that nobody starts: the status bar keeps saying why, not a socket error.
    fixture.click_label(0);
    fixture.type(QStringLiteral("x"));
    QTRY_VERIFY(!fixture.app().save_pending());
    QTRY_COMPARE(fixture.status()->text(),
                 QStringLiteral("Not written to /etc/hosts yet. Writing /etc/hosts needs an installed Corvane: build "
                                "and install the package (bash scripts/package.sh), then start corvane from the menu"));
}

void HelperStartTest::helper_ending_later_is_reported()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start(true);
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));

    // The launcher child is the helper: it ends, and nobody answers any more.
    fixture.helper.stop_listening();
    fixture.launcher.exit =
        pkexec_exit(1, "Corvane helper: cannot accept a connection: [Errno 24] Too many open files\n");
    QTRY_COMPARE(fixture.status()->text(),
                 QStringLiteral("The background helper stopped: cannot accept a connection: [Errno 24] Too many open "
                                "files"));
    QVERIFY(try_again_button(fixture)->isVisible());
}

void HelperStartTest::closing_stops_following_the_launcher()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start(true);
    fixture.app().on_close();

    // The stopped helper's launcher ends; the closing window neither reports it nor offers to restart.
    fixture.launcher.exit = pkexec_exit(0, "");
    QTest::qWait(5 * fixture.probe_interval_ms);
    QVERIFY(fixture.status()->text() != QStringLiteral("The background helper has stopped"));
    QVERIFY(!fixture.app().actions().try_again()->isEnabled());
}

void HelperStartTest::helper_started_by_hand_ends_try_again_data()
{
    QTest::addColumn<bool>("prompt_ends_first");
    QTest::addRow("after the prompt failed") << true;
    QTest::addRow("while the prompt is open") << false;
}

// The helper started in a terminal (sudo corvane --server UID) answers: the window is ready and offers
// no start any more, whether the window's own prompt failed before or after.
void HelperStartTest::helper_started_by_hand_ends_try_again()
{
    QFETCH(bool, prompt_ends_first);
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"p-1", "Dev", "10.0.0.1 a.test\n", false}}));
    fixture.start(false);
    fixture.activate();

    if (prompt_ends_first) {
        fixture.launcher.exit =
            pkexec_exit(127, "Error executing command as another user: No authentication agent found.\n");
        QTRY_VERIFY(try_again_button(fixture)->isVisible());
    }
    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    if (!prompt_ends_first) {
        fixture.launcher.exit = pkexec_exit(126, "");  // the prompt, no longer needed, is dismissed
        QTest::qWait(5 * fixture.probe_interval_ms);
        QCOMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    }
    QVERIFY(!try_again_button(fixture)->isVisible());
    QVERIFY(!fixture.app().actions().try_again()->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(fixture.launches, 1);

    fixture.click_check_box(0);
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QTRY_VERIFY2(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")),
                 qPrintable(fixture.status()->text()));
    QVERIFY(!try_again_button(fixture)->isVisible());
}

// A change kept for the helper says "waiting" only while a helper is starting; once nothing starts,
// it says that the file is not written, and why.
void HelperStartTest::waiting_is_said_only_while_a_helper_starts()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"p-1", "Dev", "10.0.0.1 a.test\n", false}}));
    fixture.start(false);
    fixture.activate();
    fixture.launcher.exit = pkexec_exit(126, "");
    QTRY_VERIFY(try_again_button(fixture)->isVisible());

    fixture.click_check_box(0);
    QCOMPARE(fixture.status()->text(), QStringLiteral("Not written to /etc/hosts yet. The administrator prompt was "
                                                      "dismissed, so the background helper did not start"));

    fixture.launcher.exit.reset();
    fixture.app().actions().try_again()->trigger();
    QCOMPARE(fixture.launches, 2);
    fixture.click_check_box(0);
    QVERIFY2(fixture.status()->text().startsWith(QStringLiteral("Waiting for the background helper to start; ")),
             qPrintable(fixture.status()->text()));

    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(!fixture.helper.messages().first().contains("10.0.0.1 a.test"));  // the latest state: off again
}

// A helper started by hand stops later: the next change finds nobody, and starting one is offered
// again; one that comes back is seen without a new start.
void HelperStartTest::helper_gone_later_can_be_started_again()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"p-1", "Dev", "10.0.0.1 a.test\n", false}}));
    fixture.start(false);
    fixture.launcher.exit = pkexec_exit(126, "");
    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    QTRY_VERIFY(!try_again_button(fixture)->isVisible());

    fixture.helper.stop_listening();
    fixture.click_check_box(0);
    QTRY_VERIFY2(fixture.status()->text().startsWith(QStringLiteral("Error saving: Background helper not running. (")),
                 qPrintable(fixture.status()->text()));
    QVERIFY(try_again_button(fixture)->isVisible());
    QVERIFY(fixture.app().actions().try_again()->isEnabled());

    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    QVERIFY(!try_again_button(fixture)->isVisible());
    QCOMPARE(fixture.launches, 1);
}

QTEST_MAIN(HelperStartTest)
#include "tst_helper_start.moc"
