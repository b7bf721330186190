// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The status bar holds texts of any length without changing the window's size, and every text the
// window says can be read whole at its first size, 900 × 600.
#include "tests/ui/ui_test_support.h"

#include "commands/helper_starter.h"
#include "ui/elided_label.h"
#include "ui/window_actions.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

writer::LauncherExit pkexec_exit(int code, std::string output)
{
    return {writer::LaunchRoute::pkexec, false, code, std::move(output)};
}

const char* const NO_AGENT_OUTPUT = "Error executing command as another user: No authentication agent found.\n";

void start_then_prompt_ends(AppFixture& fixture, int code, const char* output)
{
    fixture.start(false);
    fixture.launcher.exit = pkexec_exit(code, output);
    QTRY_VERIFY(fixture.app().actions().try_again()->isEnabled());
}

void start_ready(AppFixture& fixture)
{
    fixture.start(true);
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
}

void switch_first(AppFixture& fixture)
{
    fixture.click_check_box(0);
}

// A way the window comes to say something: what brings it about, and how the text begins. A text that
// carries a program's message of any length (detail) need only show what it is about on screen; the
// rest is in the tooltip.
struct StatusCase {
    const char* name;
    const char* begins;
    std::function<void(AppFixture&)> bring_about;
    const char* detail_after = nullptr;  // what must be on screen before the detail
};

const std::vector<StatusCase>& status_cases()
{
    static const std::vector<StatusCase> cases = {
        {"ready", App::READY_TEXT, start_ready},
        {"editing", "Editing...",
         [](AppFixture& f) {
             start_ready(f);
             f.click_label(0);
             f.type(QStringLiteral("x"));
         }},
        {"saved", "Saved and DNS flushed at ",
         [](AppFixture& f) {
             start_ready(f);
             switch_first(f);
         }},
        {"saved, not kept in the history", "Saved and DNS flushed at ",
         [](AppFixture& f) {
             QFile blocker(f.dir.filePath(QStringLiteral("history")));  // a file where the folder belongs
             QVERIFY(blocker.open(QIODevice::WriteOnly));
             start_ready(f);
             switch_first(f);
             QTRY_VERIFY(f.status()->text().contains(QStringLiteral("not kept in the history")));
         }},
        {"starting, prompt open", HelperStarter::WAITING_FOR_PASSWORD_TEXT, [](AppFixture& f) { f.start(false); }},
        {"starting as root", HelperStarter::STARTING_TEXT,
         [](AppFixture& f) { f.start(false, writer::LaunchResult::started(writer::LaunchRoute::direct)); }},
        {"change waits for the prompt", "Waiting for the background helper to start; ",
         [](AppFixture& f) {
             f.start(false);
             switch_first(f);
         }},
        {"prompt dismissed", "The administrator prompt was dismissed",
         [](AppFixture& f) { start_then_prompt_ends(f, 126, ""); }},
        {"no agent", "No authentication agent is running",
         [](AppFixture& f) { start_then_prompt_ends(f, 127, NO_AGENT_OUTPUT); }},
        {"terminal prompt failed", "pkexec's terminal prompt failed",
         [](AppFixture& f) {
             start_then_prompt_ends(f, 127,
                                    "polkit-agent-helper-1: error response to PolicyKit daemon: "
                                    "GDBus.Error:org.freedesktop.PolicyKit1.Error.Failed: No session for "
                                    "cookie\nError executing command as another user: Not authorized\n");
         }},
        {"change kept, no agent", "Not written to /etc/hosts yet. No authentication agent is running",
         [](AppFixture& f) {
             start_then_prompt_ends(f, 127, NO_AGENT_OUTPUT);
             switch_first(f);
         }},
        {"needs an installed Corvane", HelperStarter::NEEDS_INSTALLED_TEXT,
         [](AppFixture& f) {
             f.start(false, {writer::LaunchResult::Kind::needs_installed_helper, writer::LaunchRoute::pkexec,
                             "the folder /home/u/corvane/build/bin belongs to uid 1000, not root"});
         }},
        {"change kept, needs an installed Corvane", "Not written to /etc/hosts yet. Writing /etc/hosts needs",
         [](AppFixture& f) {
             f.start(false, {writer::LaunchResult::Kind::needs_installed_helper, writer::LaunchRoute::pkexec,
                             "the folder /home/u/corvane/build/bin belongs to uid 1000, not root"});
             switch_first(f);
         }},
        {"launcher missing", HelperStarter::CANNOT_START_PREFIX,
         [](AppFixture& f) { f.start(false, failure("cannot start pkexec: [Errno 2] No such file or directory")); }},
        {"helper stopped", "The background helper stopped: ",
         [](AppFixture& f) {
             start_ready(f);
             f.helper.stop_listening();
             f.launcher.exit =
                 pkexec_exit(1, "Corvane helper: cannot accept a connection: [Errno 24] Too many open files\n");
         }},
        {"helper slow", "Saving... the background helper is busy or slow to answer",
         [](AppFixture& f) {
             f.slow_after_ms = 100;
             start_ready(f);
             f.helper.set_answer({});
             switch_first(f);
         }},
        {"helper silent", "Error saving: Background helper not running. (the background helper did not answer",
         [](AppFixture& f) {
             f.slow_after_ms = 100;
             f.answer_deadline_ms = 1000;
             start_ready(f);
             f.helper.set_answer({});
             switch_first(f);
         }},
        {"helper gone", "Error saving: Background helper not running. ([Errno ",
         [](AppFixture& f) {
             start_ready(f);
             f.helper.stop_listening();
             switch_first(f);
         }},
        {"helper refuses", "Error saving: the hosts file was not written (refusing",
         [](AppFixture& f) {
             start_ready(f);
             f.helper.set_answer("refused refusing to write /etc/hosts: the folder /etc belongs to user 1000\n");
             switch_first(f);
         }},
        {"text too large", "Error saving: the hosts file was not written (the hosts text is ",
         [](AppFixture& f) {
             start_ready(f);
             f.helper.set_answer("too-large 1048576\n");
             switch_first(f);
         }},
        {"hosts file unread", "Not writing ",
         [](AppFixture& f) {
             QFile::remove(f.hosts_path);
             QVERIFY(QDir().mkdir(f.hosts_path));
             start_ready(f);
             switch_first(f);
         }},
        {"store not written", "Error saving data: ",
         [](AppFixture& f) {
             f.store_path = QDir(f.dir.path()).filePath(QStringLiteral("missing/data.json"));
             start_ready(f);
             f.dialogs.answer_text(QStringLiteral("Dev"));
             f.app().create_profile();
             switch_first(f);
             QTRY_VERIFY(f.status()->text().contains(QStringLiteral("(hosts file synced at ")));
         }},
        {"store changed elsewhere", "The profile store was changed by another program",
         [](AppFixture& f) {
             start_ready(f);
             f.write_store(store_json(
                 {{"p-1", "Dev", "10.0.0.1 a.test\n", false}, {"p-2", "Staging", "10.0.0.2 b.test\n", false}}));
         }},
        {"store unreadable at start", App::READY_TEXT,
         [](AppFixture& f) {
             f.write_store("{\"profiles\": [");
             f.start(true);
         },
         "is unreadable ("},
    };
    return cases;
}

// Where the screenshots go when CORVANE_STATUS_SHOTS names a folder: one picture of the window for each text.
void save_screenshot(QWidget& window, const char* name)
{
    const QString folder = qEnvironmentVariable("CORVANE_STATUS_SHOTS");
    if (folder.isEmpty())
        return;
    QString file = QString::fromLatin1(name);
    file.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
    QVERIFY(window.grab().save(QDir(folder).filePath(file + QStringLiteral(".png"))));
}

}  // namespace

class StatusBarTest final : public QObject {
    Q_OBJECT

private slots:
    void long_text_keeps_the_window_width_data();
    void long_text_keeps_the_window_width();
    void short_text_has_no_tooltip();
    void every_status_text_is_read_whole_at_900_pixels_data();
    void every_status_text_is_read_whole_at_900_pixels();
};

void StatusBarTest::long_text_keeps_the_window_width_data()
{
    QTest::addColumn<bool>("at_start");
    QTest::addRow("launch failure at start") << true;
    QTest::addRow("sync failure after a save") << false;
}

void StatusBarTest::long_text_keeps_the_window_width()
{
    QFETCH(bool, at_start);
    AppFixture fixture;
    fixture.write_store(store_json({{"p-1", "Dev", "10.0.0.1 a.test\n", false}}));
    const QString long_words = QStringLiteral("a-very-long-folder-name-").repeated(8);
    Status launch = Status{};
    if (at_start)
        launch = failure(QStringLiteral("pkexec said: %1").arg(long_words.repeated(10)).toStdString());
    else {
        // A plain file where a folder should be: the hosts file cannot be read, and every sync says so
        // with the whole long path. (A missing hosts file would simply be created.)
        QFile blocker(fixture.dir.filePath(long_words));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        fixture.hosts_path = fixture.dir.filePath(long_words + QStringLiteral("/hosts"));
    }
    fixture.start(!at_start, launch);  // a helper that answers would replace the launch failure
    const int width = fixture.root().width();
    QCOMPARE(width, 900);

    if (!at_start) {
        fixture.click_label(0);
        fixture.type(QStringLiteral("x"));
        QTRY_VERIFY(!fixture.app().save_pending());
    }
    QLabel* status = fixture.status();
    QTRY_VERIFY2(status->fontMetrics().horizontalAdvance(status->text()) > 2 * width, qPrintable(status->text()));
    QTest::qWait(50);  // a layout change would resize the window on the next pass of the event loop
    QCOMPARE(fixture.root().width(), width);
    QVERIFY(fixture.root().minimumSizeHint().width() <= width);
    QVERIFY(status->width() <= width);
    // Nothing of it is lost: the label keeps the whole text, and the tooltip shows it.
    QCOMPARE(status->toolTip(), status->text());
}

void StatusBarTest::short_text_has_no_tooltip()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start();
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    QVERIFY(fixture.status()->toolTip().isEmpty());
}

void StatusBarTest::every_status_text_is_read_whole_at_900_pixels_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t index = 0; index < status_cases().size(); ++index)
        QTest::addRow("%s", status_cases()[index].name) << int(index);
}

// With the window at its first size, each text is shown whole (on the status bar's two lines at most),
// beside the Try again button where it shows.
void StatusBarTest::every_status_text_is_read_whole_at_900_pixels()
{
    QFETCH(int, index);
    const StatusCase& status_case = status_cases()[std::size_t(index)];
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"p-1", "Dev", "10.0.0.1 a.test\n", false}}));
    status_case.bring_about(fixture);
    if (QTest::currentTestFailed())
        return;

    auto* status = qobject_cast<ElidedLabel*>(fixture.status());
    QVERIFY(status != nullptr);
    QTRY_VERIFY2(status->text().startsWith(QString::fromUtf8(status_case.begins)), qPrintable(status->text()));
    QTest::qWait(20);  // the layout gives the status bar the height of its lines on the next pass
    QCOMPARE(fixture.root().size(), QSize(900, 600));
    const QStringList lines = status->shown_lines();
    if (status_case.detail_after == nullptr) {
        QVERIFY2(!status->elided(), qPrintable(lines.join(QStringLiteral(" / "))));
        QCOMPARE(lines.join(QString()), status->text());
    } else {
        QVERIFY2(lines.join(QString()).contains(QString::fromUtf8(status_case.detail_after)),
                 qPrintable(lines.join(QStringLiteral(" / "))));
        if (status->elided())
            QCOMPARE(status->toolTip(), status->text());
    }
    // The lines have the room they need, and the Try again button keeps clear of them.
    QVERIFY(status->contentsRect().height() >=
            status->fontMetrics().height() + int(lines.size() - 1) * status->fontMetrics().lineSpacing());
    auto* button = status->findChild<QPushButton*>(QStringLiteral("try_again_button"));
    if (button != nullptr && button->isVisible()) {
        QVERIFY(button->geometry().left() >= status->contentsRect().right());
        QVERIFY(status->rect().contains(button->geometry()));
    }
    save_screenshot(fixture.root(), status_case.name);
}

QTEST_MAIN(StatusBarTest)
#include "tst_status_bar.moc"
