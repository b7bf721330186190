// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's side of the helper: start-up, probing, syncing, closing, and the failures it reports.
#include "tests/ui/ui_test_support.h"

#include "commands/helper_starter.h"
#include "ui/profile_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

// A socket file with nobody listening behind it, as a crashed helper leaves it.
void leave_dead_socket(const QString& path)
{
    // Only bind() and close() are called on this socket, not listen(): bind() creates the file,
    // close() leaves it on disk, and a later connect finds the file but is turned away.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // A failing QVERIFY here returns from this helper function only; the failure is recorded, but
    // the calling test runs on.
    QVERIFY(fd >= 0);
    // Zeroed first, because the path is copied below without its terminator; the remaining zero
    // bytes end it, so the path must be shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));
}

// Collects what the process writes on standard output while it lives.
class StandardOutputCapture {
public:
    // Redirects file descriptor 1 rather than a stream, so output through both std::cout and stdio
    // ends up in the file at path.
    explicit StandardOutputCapture(const QString& path) : path_(path)
    {
        // Text buffered before the capture must leave now, or it would be flushed into the file
        // later and counted as captured.
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
    }
    // Covers a scope that is left before text() is called; after text() it has nothing more to do.
    ~StandardOutputCapture() { restore(); }

    // Ends the capture: restoring first flushes the last output into the file, which is then read
    // whole. An empty result can also mean that the file could not be opened.
    QByteArray text()
    {
        restore();
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void restore()
    {
        // A negative value means that standard output is already back in place, so text() followed
        // by the destructor restores it once.
        if (saved_ < 0)
            return;
        // Both flushes must come before dup2, while descriptor 1 still leads to the file;
        // afterwards the remaining text would go to the real output.
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QString path_;
    int saved_ = -1;
};

// Matches a time at the end of the status text, with or without a closing bracket, such as "
// 14:03:27)". Digits are counted, not checked for range.
const QRegularExpression SYNCED_AT(QStringLiteral(" \\d\\d:\\d\\d:\\d\\d\\)?$"));

}  // namespace

// Qt Test runs each private slot as a test of its own. Every test builds a local AppFixture, so
// files, helper and window start afresh; settings such as paths and delays are assigned before
// start().
class HelperLinkTest final : public QObject {
    Q_OBJECT

private slots:
    void dead_socket_is_removed_before_launch();
    void live_socket_is_kept_and_a_helper_launched_anyway();
    void probing_goes_on_until_the_helper_answers();
    void first_sync_waits_for_the_helper_then_goes_out();
    void sync_after_the_helper_went_reports_the_reason();
    void helpers_refusal_is_shown_in_plain_words();
    void slow_helper_shows_as_slow_and_later_texts_wait();
    void closing_saves_pending_edits_then_stops_the_helper();
    void unread_hosts_file_is_never_written();
    void missing_hosts_file_is_composed_from_an_empty_base();
    void store_write_failure_stays_visible();
    void unreadable_store_says_where_the_copy_is();
};

void HelperLinkTest::dead_socket_is_removed_before_launch()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    // Must be in place before start(), because the launch happens inside that call: the launch
    // count is compared right after it, without waiting.
    leave_dead_socket(fixture.socket_path);
    fixture.start(false);

    QCOMPARE(fixture.launches, 1);
    // The flag tells whether the socket file existed at the moment of launch, so it proves the
    // order, not just that the file is gone in the end.
    QVERIFY(!RecordingLauncher::socket_file_at_launch);
    QCOMPARE(fixture.status()->text(), QString::fromUtf8(HelperStarter::WAITING_FOR_PASSWORD_TEXT));
}

void HelperLinkTest::live_socket_is_kept_and_a_helper_launched_anyway()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start(true);

    QCOMPARE(fixture.launches, 1);
    // The counterpart of the dead socket: here a helper listens, so its file must still exist at
    // launch, and the answering helper does not prevent the launch.
    QVERIFY(RecordingLauncher::socket_file_at_launch);
    QTRY_VERIFY(fixture.helper.probes() >= 1);
}

void HelperLinkTest::probing_goes_on_until_the_helper_answers()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    // The launch itself fails here, which must not end the probing: a helper that appears by other
    // means still has to be found.
    fixture.start(false, failure("[Errno 2] No such file or directory"));

    QCOMPARE(fixture.status()->text(),
             QStringLiteral("Could not start the background helper: [Errno 2] No such file or directory"));
    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    // Once a probe has succeeded, probing stops.
    fixture.helper.settle();
    // If probing went on, five further intervals would raise this count.
    const int probes = fixture.helper.probes();
    QTest::qWait(5 * fixture.probe_interval_ms);
    fixture.helper.settle();
    QCOMPARE(fixture.helper.probes(), probes);
}

// Until the helper has answered once (the administrator prompt may still be open), a sync waits and
// goes out as soon as a probe succeeds.
void HelperLinkTest::first_sync_waits_for_the_helper_then_goes_out()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"id-a", "Dev", "10.0.0.1 api.test", false}}));
    fixture.start(false);

    // Ticking the box starts two separate things, saving the profile and syncing the hosts file;
    // only the second depends on the helper.
    fixture.click_check_box(0);

    QCOMPARE(fixture.status()->text(),
             QStringLiteral("Waiting for the background helper to start; the hosts file will be written once it "
                            "answers ([Errno 2] No such file or directory)"));
    // The profile is saved all the same.
    QVERIFY(fixture.store_bytes().contains("\"checked\": true"));

    // Nothing is clicked after this, so the text that arrives can only be the one held back since
    // the tick.
    QVERIFY(fixture.helper.listen());
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(fixture.helper.messages().first().contains("# [Profile: Dev]\n10.0.0.1 api.test\n#\n"));
    QTRY_VERIFY2(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")),
                 qPrintable(fixture.status()->text()));
}

void HelperLinkTest::sync_after_the_helper_went_reports_the_reason()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"id-a", "Dev", "10.0.0.1 api.test", false}}));
    fixture.start(true);
    // Unlike a helper that has yet to start, one that was there and went away makes the sync fail
    // at once with an error instead of being held.
    fixture.helper.stop_listening();

    fixture.click_check_box(0);

    QTRY_COMPARE(fixture.status()->text(),
                 QStringLiteral("Error saving: Background helper not running. ([Errno 2] No such file or directory)"));
    QVERIFY(fixture.store_bytes().contains("\"checked\": true"));
}

// The helper's reason for not writing reaches the status bar; it never reads as saved.
void HelperLinkTest::helpers_refusal_is_shown_in_plain_words()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"id-a", "Dev", "10.0.0.1 api.test", false}}));
    fixture.start(true);
    // The first word is the kind of answer, the rest is the reason: the status bar drops "refused"
    // and shows what follows in brackets.
    fixture.helper.set_answer("refused refusing to write /etc/hosts: the folder /home/u belongs to user 1000\n");

    fixture.click_check_box(0);

    QTRY_COMPARE(fixture.status()->text(),
                 QStringLiteral("Error saving: the hosts file was not written (refusing to write /etc/hosts: the "
                                "folder /home/u belongs to user 1000)"));
    // The number is the helper's limit in bytes; 1024 appears below as "1024 bytes (1 KiB)". The
    // next click unticks the box, which asks for another sync.
    fixture.helper.set_answer("too-large 1024\n");
    fixture.click_check_box(0);
    // The size of the text stands between the two checked parts and is left out, as it depends on
    // the composed hosts text.
    QTRY_VERIFY2(fixture.status()->text().startsWith(
                     QStringLiteral("Error saving: the hosts file was not written (the hosts text is ")),
                 qPrintable(fixture.status()->text()));
    QVERIFY(fixture.status()->text().endsWith(QStringLiteral(" bytes; the helper takes at most 1024 bytes (1 KiB))")));
}

// A helper that does not answer never freezes the window: the status bar says it is slow, then that
// no answer came; texts asked for meanwhile wait, and only the latest goes out.
void HelperLinkTest::slow_helper_shows_as_slow_and_later_texts_wait()
{
    AppFixture fixture;
    // The slow notice is due after 100 ms and the deadline after 2000 ms, which leaves time in
    // between to see the notice and click twice more.
    fixture.slow_after_ms = 100;
    fixture.answer_deadline_ms = 2000;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(
        store_json({{"id-a", "Dev", "10.0.0.1 api.test", false}, {"id-b", "Web", "10.0.0.2 web.test", false}}));
    fixture.start(true);
    fixture.helper.set_answer({});

    fixture.click_check_box(0);
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QTRY_COMPARE(fixture.status()->text(), QStringLiteral("Saving... the background helper is busy or slow to answer"));
    // Dev is on in the first text. This click asks for Dev and Web, the next for Web alone; the
    // middle state must be dropped, giving two messages rather than three.
    fixture.click_check_box(1);
    fixture.click_check_box(0);  // off again: only this last state may reach the helper
    fixture.helper.set_answer("written\n");
    QCOMPARE(fixture.helper.messages().size(), 1);

    // The first request has to run into its 2000 ms deadline before the waiting text can go, and
    // 5000 ms leaves room for that.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.helper.messages().size() == 2, 5000);
    QVERIFY(!fixture.helper.messages().at(1).contains("# [Profile: Dev]"));
    QVERIFY(fixture.helper.messages().at(1).contains("# [Profile: Web]"));
    QTRY_VERIFY2(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")),
                 qPrintable(fixture.status()->text()));
    fixture.helper.settle();
    // Checked again after settling, so that a late extra message would be noticed.
    QCOMPARE(fixture.helper.messages().size(), 2);
}

void HelperLinkTest::closing_saves_pending_edits_then_stops_the_helper()
{
    AppFixture fixture;
    // A minute is far longer than the test runs, so the delayed save cannot fire by itself and the
    // saved text must come from closing.
    fixture.save_delay_ms = 60'000;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"id-a", "Dev", "10.0.0.1 api.test", true}}));
    fixture.start();
    fixture.click_label(0);
    fixture.type(QStringLiteral(" www.test"));
    // Without an edit still pending at this point, the checks after closing would prove nothing.
    QVERIFY(fixture.app().save_pending());

    QVERIFY(fixture.root().close());
    fixture.app().on_close();  // Quit after the close button: nothing more is sent

    fixture.helper.settle();
    // The hosts text must come first and the shutdown second, since a stopped helper could not
    // write it. Exactly two messages also shows that the second close request sent nothing.
    QCOMPARE(fixture.helper.messages().size(), 2);
    QVERIFY(fixture.helper.messages().at(0).contains("# [Profile: Dev]\n10.0.0.1 api.test www.test\n#\n"));
    QCOMPARE(fixture.helper.messages().at(1), QByteArray("__SHUTDOWN__"));
    QVERIFY(fixture.store_bytes().contains("10.0.0.1 api.test www.test"));
}

void HelperLinkTest::unread_hosts_file_is_never_written()
{
    AppFixture fixture;
    // A directory exists at the path but cannot be read as a file, which gives error 21. Writing
    // without knowing the present content could lose it, so the sync is withheld.
    QVERIFY(QDir().mkdir(fixture.hosts_path));  // unreadable as a file
    fixture.write_store(store_json({{"id-a", "Dev", "10.0.0.1 api.test", false}}));
    fixture.start();

    fixture.click_check_box(0);

    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
    // The single arg() call fills both places marked %1 with the same path.
    QCOMPARE(fixture.status()->text(),
             QStringLiteral("Not writing %1: it could not be read at start ([Errno 21] Is a directory: '%1')")
                 .arg(fixture.hosts_path));
    QVERIFY(fixture.store_bytes().contains("\"checked\": true"));
}

// Nothing can be lost when there is no file: the text is composed from an empty base.
void HelperLinkTest::missing_hosts_file_is_composed_from_an_empty_base()
{
    AppFixture fixture;  // no hosts file at all
    fixture.write_store(store_json({{"id-a", "Dev", "10.0.0.1 api.test", false}}));
    fixture.start();

    fixture.click_check_box(0);

    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    // Only blank space may come before the block's first line, which shows that no other hosts
    // text was made up.
    QVERIFY2(fixture.helper.messages().first().trimmed().startsWith("# === BEGIN CORVANE PROFILES ==="),
             fixture.helper.messages().first().constData());
    QTRY_VERIFY2(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")),
                 qPrintable(fixture.status()->text()));
}

void HelperLinkTest::store_write_failure_stays_visible()
{
    AppFixture fixture;
    // The folder "missing" is not created, so each attempt to save the store fails while the hosts
    // file can still be synced.
    fixture.store_path = QDir(fixture.dir.path()).filePath(QStringLiteral("missing/data.json"));
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start();

    fixture.dialogs.answer_text(QStringLiteral("Dev"));
    // Starts after start() and just before the action, so that only output from creating the
    // profile is compared.
    StandardOutputCapture output(fixture.dir.filePath(QStringLiteral("stdout")));
    fixture.app().create_profile();
    // Taken before the checks, so that standard output is restored by the time Qt Test reports on
    // them.
    const QByteArray printed = output.text();
    QVERIFY2(printed.startsWith("Error saving data: [Errno "), printed.constData());
    // One newline, and that at the end, means exactly one printed line.
    QVERIFY2(printed.endsWith("\n") && printed.count('\n') == 1, printed.constData());
    QVERIFY2(fixture.status()->text().startsWith(QStringLiteral("Error saving data: [Errno ")),
             qPrintable(fixture.status()->text()));

    // The profile exists in the window although it could not be stored, so it can be ticked and
    // synced. The good sync must be added to the save error, not replace it.
    fixture.click_check_box(0);
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    // The outcome shows once the helper's answer is in.
    QTRY_VERIFY2(fixture.status()->text().contains(QStringLiteral("(hosts file synced at ")),
                 qPrintable(fixture.status()->text()));
    // One copy serves the three checks, so they all judge the same text.
    const QString status = fixture.status()->text();
    QVERIFY2(status.startsWith(QStringLiteral("Error saving data: ")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("(hosts file synced at ")), qPrintable(status));
    QVERIFY2(status.contains(SYNCED_AT), qPrintable(status));
}

void HelperLinkTest::unreadable_store_says_where_the_copy_is()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    // The array and the object are left open, so this cannot be parsed as JSON.
    fixture.write_store("{\"profiles\": [");
    fixture.start();
    // Waits until a probe has reached the helper, so the next check covers a window that is
    // already in touch with it.
    QTRY_VERIFY(fixture.helper.probes() >= 1);
    QVERIFY2(fixture.status()->text().contains(fixture.store_path), qPrintable(fixture.status()->text()));

    fixture.dialogs.answer_text(QStringLiteral("Dev"));
    fixture.app().create_profile();

    // The pattern leaves the suffix open; the status must name the very file found. The size check
    // returns on a mismatch, so first() is not reached with an empty list.
    const QStringList copies = QDir(fixture.dir.path()).entryList({QStringLiteral("data.json.corrupt-*")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(fixture.status()->text().contains(copies.first()), qPrintable(fixture.status()->text()));
}

// Supplies main(). The .moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(HelperLinkTest)
#include "tst_helper_link.moc"
