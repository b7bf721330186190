// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Corvane living in the tray, on a desktop of the test's own (a virtual display, a private session bus
// with a stand-in tray host and notification service): the notes it sends while its window is in the
// background, the two preferences with the login entry, and `corvane --tray`.

#include "commands/login_start.h"
#include "commands/preferences.h"
#include "tests/tray/tray_session.h"
#include "tests/ui/remote_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/app_tray.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <memory>

using namespace corvane;
using namespace corvane::ui::test;

namespace {

constexpr std::int64_t NOW = 1'800'000'000;
std::unique_ptr<tray::test::PrivateDesktop> desktop;
std::unique_ptr<tray::test::StandInServices> stand_ins;
QString setup_problem;

RemoteSource fetched_source(std::int64_t at)
{
    RemoteSource source;
    source.url = "https://lists.example/hosts";
    source.last_attempt = at;
    source.last_success = at;
    source.last_result = "Updated: 1 lines";
    return source;
}

QStringList note_summaries()
{
    QStringList summaries;
    for (const tray::test::Note& note : stand_ins->notes())
        summaries << note.summary;
    return summaries;
}

QString note_body(const QString& summary)
{
    for (const tray::test::Note& note : stand_ins->notes())
        if (note.summary == summary)
            return note.body;
    return {};
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TrayBackgroundTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fourNotesWhileTheWindowIsInTheBackground();
    void preferencesKeepTheWindowInTheTrayAndWriteTheLoginEntry();
    void startedInTheTrayShowsNoWindow();
};

void TrayBackgroundTest::initTestCase()
{
    if (!setup_problem.isEmpty())
        QSKIP(qPrintable(setup_problem));
}

void TrayBackgroundTest::fourNotesWhileTheWindowIsInTheBackground()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_hosts("127.0.0.1 localhost\n10.0.0.1 api.test\n");
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "0.0.0.0 old.test\n", true, fetched_source(NOW - 60)}},
                                          {{"id-dev", "Dev", "10.0.0.2 dev.test\n", false}}));
    fixture.start();
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(ui::App::READY_TEXT));
    ui::AppTray tray(fixture.app(), fixture.dir.filePath(QStringLiteral("preferences.json")).toStdString(), "corvane");
    tray.tray().show();
    fixture.click_label(0);
    auto* refresh = fixture.root().findChild<QPushButton*>(QStringLiteral("remote_refresh_button"));
    QVERIFY(refresh != nullptr);

    const FetchOutcome html = refused("Refused: the download is an HTML page, not a hosts list");
    const auto refresh_and_wait = [&] {
        const std::size_t before = script.requests.size();
        refresh->click();
        QTRY_COMPARE(script.requests.size(), before + 1);
        QTest::qWait(50);
    };

    // With the window in front, three failures in a row go to the status bar only.
    now = NOW + 5;
    fixture.activate();
    for (int i = 0; i < 3; ++i) {
        script.answers.push_back(html);
        refresh_and_wait();
    }
    QVERIFY(!tray.window_in_background());
    QVERIFY(note_summaries().isEmpty());
    // A good refresh starts the count again.
    script.answers.push_back(unchanged());
    refresh_and_wait();

    // Another window takes the focus: the third failure in a row is told.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(tray.window_in_background());
    for (int i = 0; i < 2; ++i) {
        script.answers.push_back(html);
        refresh_and_wait();
    }
    QVERIFY(note_summaries().isEmpty());
    script.answers.push_back(html);
    refresh->click();
    const QString failed = QStringLiteral("Remote profile Ads could not be refreshed");
    QTRY_VERIFY(note_summaries().contains(failed));
    QVERIFY2(note_body(failed).contains(QStringLiteral("HTML page")), qPrintable(note_body(failed)));

    // A refresh that brings a line against one already in force.
    script.answers.push_back(updated("0.0.0.0 api.test\n", 1));
    refresh->click();
    const QString conflicts = QStringLiteral("Remote profile Ads brought new conflicts");
    QTRY_VERIFY2(note_summaries().contains(conflicts), qPrintable(note_summaries().join(", ")));
    QVERIFY2(note_body(conflicts).contains(QStringLiteral("api.test")), qPrintable(note_body(conflicts)));

    // A switch from the tray that the helper refuses to write; the window is hidden meanwhile.
    fixture.root().hide();
    fixture.helper.set_answer("refused refusing to write /etc/hosts: the folder /home/u belongs to user 1000\n");
    tray.switch_profile(1, true);
    const QString not_written = QStringLiteral("Dev could not be written to /etc/hosts");
    QTRY_VERIFY2(note_summaries().contains(not_written), qPrintable(note_summaries().join(", ")));
    QVERIFY2(note_body(not_written).contains(QStringLiteral("belongs to user 1000")),
             qPrintable(note_body(not_written)));

    // The helper ends while it was serving.
    fixture.helper.stop_listening();
    fixture.launcher.exit = writer::LauncherExit{writer::LaunchRoute::pkexec, true, SIGKILL, ""};
    const QString stopped = QStringLiteral("Corvane's background helper stopped");
    QTRY_VERIFY2(note_summaries().contains(stopped), qPrintable(note_summaries().join(", ")));
    QVERIFY(note_body(stopped).contains(QStringLiteral("Try Again")));
    QCOMPARE(stand_ins->notes().size(), std::size_t(4));
}

void TrayBackgroundTest::preferencesKeepTheWindowInTheTrayAndWriteTheLoginEntry()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    ::setenv("XDG_CONFIG_HOME", qPrintable(config.path()), 1);
    const QString entry = config.filePath(QStringLiteral("autostart/io.github.corvane.Corvane.desktop"));
    AppFixture fixture;
    const QString preferences = fixture.dir.filePath(QStringLiteral("preferences.json"));
    // A newer Corvane's member is carried along.
    QFile file(preferences);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"theme": "night", "keep_in_tray": false})");
    file.close();
    fixture.start();
    ui::AppTray tray(fixture.app(), preferences.toStdString(), "/opt/Corvane Builds/corvane");
    tray.tray().show();

    // Off by default: closing runs the close path as before.
    std::vector<tray::TrayOption> options = tray.options();
    QCOMPARE(options.size(), std::size_t(2));
    QVERIFY(!options[0].on && !options[1].on);

    tray.set_option(1, true);
    QVERIFY(QFile::exists(entry));
    QVERIFY2(read_file(entry).contains("Exec=\"/opt/Corvane Builds/corvane\" --tray\n"), read_file(entry).constData());
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY(validate.waitForFinished(30000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    QVERIFY(commands::read_preferences(preferences.toStdString()).preferences.start_at_login);

    tray.set_option(0, true);
    const QByteArray stored = read_file(preferences);
    QVERIFY2(stored.contains("\"theme\": \"night\"") && stored.contains("\"keep_in_tray\": true"), stored.constData());
    QVERIFY(fixture.root().close() == false);
    QVERIFY(fixture.root().isHidden());
    QVERIFY(fixture.helper.messages().isEmpty());  // no stop word: the helper goes on serving
    fixture.root().show();

    tray.set_option(1, false);
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!commands::read_preferences(preferences.toStdString()).preferences.start_at_login);

    // A login folder that is not a folder: the preference stays off and says why.
    QVERIFY(QDir(config.path()).rmdir(QStringLiteral("autostart")));
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fixture.root().hide();
    tray.set_option(1, true);
    QVERIFY(!tray.preferences().start_at_login);
    QVERIFY(!commands::read_preferences(preferences.toStdString()).preferences.start_at_login);
    ::unsetenv("XDG_CONFIG_HOME");
}

void TrayBackgroundTest::startedInTheTrayShowsNoWindow()
{
    // Beside the test, not under /tmp: as root, Corvane takes only a data folder no other user can change.
    QTemporaryDir home(QCoreApplication::applicationDirPath() + QStringLiteral("/tray-home-XXXXXX"));
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    const int items_before = stand_ins->items().size();
    QProcess corvane;
    corvane.setProcessEnvironment(environment);
    corvane.setProcessChannelMode(QProcess::ForwardedChannels);
    corvane.start(QStringLiteral(CORVANE_EXECUTABLE), {QStringLiteral("--tray")});
    QVERIFY(corvane.waitForStarted());
    // Its icon registers with the tray host; no window of its appears on the display.
    QTRY_VERIFY_WITH_TIMEOUT(stand_ins->items().size() > items_before, 10000);
    QProcess windows;
    windows.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    QVERIFY2(windows.waitForFinished(10000) && windows.exitCode() == 0,
             "xwininfo (package x11-utils) did not list the windows");
    QVERIFY2(!windows.readAllStandardOutput().contains("\"Corvane\""), "corvane --tray showed its window");
    // Nothing launched the helper (it asks for the password): no change was written yet.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Corvane/history"))));
    corvane.terminate();
    QVERIFY(corvane.waitForFinished(10000));
}

int main(int argc, char** argv)
{
    QTemporaryDir desktop_folder;
    desktop = std::make_unique<tray::test::PrivateDesktop>(desktop_folder.path().toStdString());
    setup_problem = QString::fromStdString(desktop->problem());
    if (!setup_problem.isEmpty())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        if (setup_problem.isEmpty()) {
            stand_ins = std::make_unique<tray::test::StandInServices>(desktop->bus_address());
            if (!stand_ins->running())
                setup_problem = QStringLiteral("the stand-in tray host could not take its names on the bus");
            else if (!tray::Tray::available())
                setup_problem = QStringLiteral("Qt's tray did not find the stand-in StatusNotifierWatcher");
        }
        TrayBackgroundTest test;
        result = QTest::qExec(&test, argc, argv);
        stand_ins.reset();
    }
    desktop.reset();
    return result;
}

#include "tst_tray_background.moc"
