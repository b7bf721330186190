// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// corvanectl's remote profiles, run as a separate process on a throw-away store against a scripted
// HTTP server on 127.0.0.1 in this process. The case that writes /etc/hosts runs only as root, inside
// a private mount namespace; otherwise it is skipped.

#include "core/base/constants.h"
#include "core/hosts/hosts_document.h"
#include "core/remote/remote_profile.h"
#include "core/store/profile.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"
#include "tests/support/scripted_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <memory>

using namespace corvane;
using corvane::test::ScriptedHttpServer;
using corvane::test::ScriptedResponse;

// QFETCH and QTest::addColumn carry values through Qt's meta-type system, so a ScriptedResponse
// can be a column of a data table only once it is declared here. The declaration must stand
// outside any namespace and before the first use as a column.
Q_DECLARE_METATYPE(corvane::test::ScriptedResponse)

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_CLI_REMOTE_TEST_NAMESPACE";
const QString HOSTS = QString::fromUtf8(HOSTS_FILE.data(), HOSTS_FILE.size());
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n";
const QByteArray MIXED_LIST = "# Ads\n0.0.0.0 ads.example\n1.2.3.4 yourbank.example\n::1 tracker.example\n";
const QByteArray BLOCKED = "# Ads\n0.0.0.0 ads.example\n::1 tracker.example\n";

// Empty means the private mount namespace is in place and /etc/hosts may be written. Otherwise it
// holds the reason, which the cases that need the file print when they skip. main() sets it before
// a test runs.
QString namespace_problem;

QByteArray read_file(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened from comparing equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncating matters when the new text is shorter than the old, which would otherwise leave
    // its tail behind. These macros return only from this helper: a failure is recorded against
    // the running test, but the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets only body and ETag; everything else keeps the defaults of ScriptedResponse, and callers
// adjust the returned value for cut-off or chunked answers.
ScriptedResponse ok(const QByteArray& body, const QByteArray& etag = {})
{
    ScriptedResponse response;
    response.body = body;
    response.etag = etag;
    return response;
}

QByteArray new_lines(int count)
{
    QByteArray out;
    // Each line is 21 bytes plus the digits of its number. For 24 lines that is 10 of 22 bytes and
    // 14 of 23, 542 bytes in all, the size behind the short-download rows.
    for (int i = 0; i < count; ++i)
        out += "0.0.0.0 new-" + QByteArray::number(i) + ".example\n";
    return out;
}

// 24 lines of a list in chunks, then end: what a server sends when the list breaks off there.
ScriptedResponse chunked_then(const QByteArray& end)
{
    // The 542 bytes do not fit one chunk of 300, so the break comes after more than one chunk has
    // been asked for. HTTP ends a chunked body with a chunk of size 0; an empty end leaves that
    // out, and any other end is sent as raw bytes where the next chunk size belongs.
    ScriptedResponse response = ok(new_lines(24));
    response.chunked = true;
    response.chunk_bytes = 300;
    response.chunked_end = end;
    return response;
}

struct Run {
    // Stays -1 when the program did not finish in time or never started, and becomes -2 when it
    // crashed. Neither can be mistaken for an exit code of corvanectl, which is 0 or more.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

}  // namespace

// Every case runs corvanectl as a child process and then judges it from outside: by exit code,
// output, the store on disk, the requests the server saw and, in some cases, /etc/hosts. Qt Test
// calls init() and cleanup() around each test function and each data row, so store and server
// start fresh every time and no row depends on another. The store begins with the ordinary profile
// Dev at index 0, which is why the profile a test adds is read at index 1.
class CorvanectlRemoteTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addFetchesOnceAndKeepsOnlyBlockingLines();
    void addWithoutBlockListKeepsEveryLine();
    void addWhoseFirstDownloadIsRefusedKeepsTheProfileEmpty();
    void addRefusals_data();
    void addRefusals();
    void refreshKeepsTheLastGoodContentAndSaysWhy();
    void refreshOfAnEnabledProfileWritesTheHostsFile();
    void addSaysWhatWentWrong_data();
    void addSaysWhatWentWrong();
    void addStopsAnEndlessListNearTheCap();
    void brokenDownloadKeepsTheLastGoodListAndTheHostsFile_data();
    void brokenDownloadKeepsTheLastGoodListAndTheHostsFile();
    void namesWithATrailingDotAreBlocked();
    void rootRefusesADownloaderAUserCanChange();

private:
    Run run(const QStringList& args, const QString& program = CORVANECTL_EXECUTABLE);
    QString store_path() const { return home_->filePath(".local/share/Corvane/data.json"); }
    ProfileList load_store() const;
    QString url(const char* path) const { return server_->url(path); }

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<ScriptedHttpServer> server_;
};

// The order counts: store_path() lies below home_, so the folder has to exist before the store is
// saved. Dev stays off here, so its api.test line enters the hosts file only in the test that
// enables it.
void CorvanectlRemoteTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    QDir().mkpath(QFileInfo(store_path()).path());
    Profile dev = make_profile("Dev", "10.0.0.1 api.test\n");
    QVERIFY(ProfileStore(store_path().toStdString()).save({dev}).has_value());
    server_ = std::make_unique<ScriptedHttpServer>();
    QVERIFY(server_->listen());
    // Without the private namespace this path is the machine's own /etc/hosts, so the write
    // depends on that check. Resetting the file for each row also removes what an earlier test
    // enabled.
    if (namespace_problem.isEmpty())
        write_file(HOSTS, ORIGINAL_HOSTS);
}

void CorvanectlRemoteTest::cleanup()
{
    server_.reset();
    home_.reset();
}

// The server lives in this process, so the wait must keep the event loop turning.
Run CorvanectlRemoteTest::run(const QStringList& args, const QString& program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child must find the same store that store_path() names, below .local/share in the
    // throw-away home. An inherited XDG_DATA_HOME would take precedence over that default and lead
    // it to another folder, so it is removed.
    env.insert("HOME", home_->path());
    env.remove("XDG_DATA_HOME");
    process.setProcessEnvironment(env);
    // The spy is connected before the start so that the end of the process cannot be missed. Its
    // wait() runs an event loop, in which the server answers the child;
    // QProcess::waitForFinished() would block this thread, and the child would wait for an answer
    // that never comes.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, args);
    // Closing the input gives the child end-of-file at once, so a command that reads standard
    // input cannot hang on it.
    process.closeWriteChannel();
    Run result;
    // A program that fails to start emits no finished signal, so that case also waits the full 60
    // seconds and returns the untouched result with code -1.
    if (!finished.wait(60000))
        return result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

ProfileList CorvanectlRemoteTest::load_store() const
{
    // A new ProfileStore for every call reads the file again, so the tests see what the child
    // process saved and not an earlier state.
    ProfileStore store(store_path().toStdString());
    return store.load().profiles;
}

void CorvanectlRemoteTest::addFetchesOnceAndKeepsOnlyBlockingLines()
{
    server_->set_response("/ads.txt", ok(MIXED_LIST, "\"v1\""));
    const Run added = run({"add", "Ads", "--url", url("/ads.txt"), "--every", "hourly"});
    QCOMPARE(added.code, 0);
    QVERIFY2(added.out.startsWith("Added Ads ("), added.out.constData());
    QVERIFY2(added.out.contains("Updated: 2 host lines, 1 line with an address other than"), added.out.constData());
    QVERIFY(added.err.isEmpty());

    const ProfileList profiles = load_store();
    QCOMPARE(profiles.size(), std::size_t(2));
    const Profile& ads = profiles[1];
    // The member names are collected in stored order and compared as a list, so a member that is
    // added, missing or moved in the saved profile fails the test.
    std::vector<std::string> keys;
    for (const auto& member : ads.items())
        keys.push_back(member.key());
    QCOMPARE(keys, (std::vector<std::string>{"id", "name", "content", "checked", "remote"}));
    QCOMPARE(QByteArray::fromStdString(std::string(profile_content(ads))), BLOCKED);
    // Adding a profile does not switch it on; the downloaded lines reach /etc/hosts only after an
    // enable.
    QVERIFY(!profile_checked(ads));
    const RemoteSource source = *remote_source(ads);
    QCOMPARE(QString::fromStdString(source.url), url("/ads.txt"));
    QCOMPARE(source.every, RefreshInterval::Hourly);
    QVERIFY(source.block_list);
    QCOMPARE(source.etag, std::string("\"v1\""));
    QCOMPARE(source.dropped_lines, 1);
    QVERIFY(source.last_success > 0);

    const Run listed = run({"list"});
    QVERIFY2(listed.out.contains("Ads  [remote " + url("/ads.txt").toUtf8() + " (hourly, block list): Updated: 2"),
             listed.out.constData());
    // The ordinary profile has no "remote" member at all, so a reader of the JSON can tell the two
    // kinds apart by its presence.
    const QJsonArray array = QJsonDocument::fromJson(run({"list", "--json"}).out).array();
    QVERIFY(!array[0].toObject().contains("remote"));
    QCOMPARE(array[1].toObject().value("remote").toObject().value("url").toString(), url("/ads.txt"));
    QCOMPARE(array[1].toObject().value("remote").toObject().value("dropped_lines").toInt(), 1);
}

void CorvanectlRemoteTest::addWithoutBlockListKeepsEveryLine()
{
    server_->set_response("/team.txt", ok(MIXED_LIST));
    QCOMPARE(run({"add", "Team", "--url=" + url("/team.txt"), "--no-block-list"}).code, 0);
    const Profile team = load_store()[1];
    QCOMPARE(QByteArray::fromStdString(std::string(profile_content(team))), MIXED_LIST);
    QVERIFY(!remote_source(team)->block_list);
    QCOMPARE(remote_source(team)->every, RefreshInterval::Daily);
}

void CorvanectlRemoteTest::addWhoseFirstDownloadIsRefusedKeepsTheProfileEmpty()
{
    server_->set_response("/ads.txt", ok("<!DOCTYPE html><html><body>Log in</body></html>"));
    const Run added = run({"add", "Ads", "--url", url("/ads.txt")});
    // The add itself succeeded, so the exit code is 0 even though the download was refused: the
    // reason goes to standard output and a warning to standard error. A refresh that fails the
    // same way exits with 1.
    QCOMPARE(added.code, 0);
    QVERIFY2(added.out.contains("Refused: the server sent an HTML page, not a hosts list"), added.out.constData());
    QVERIFY2(added.err.startsWith("corvanectl: warning: the first download of Ads did not succeed"),
             added.err.constData());
    const Profile ads = load_store()[1];
    QVERIFY(profile_content(ads).empty());
    // The refused attempt counts as one failure, and a last_success of 0 marks a profile that has
    // never had a good download.
    QCOMPARE(remote_source(ads)->failures, 1);
    QCOMPARE(remote_source(ads)->last_success, 0);
}

// Each row changes nothing: the store stays byte-identical and nothing is requested.
void CorvanectlRemoteTest::addRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The codes follow one rule through the table: 2 when the options are misused, such as an
    // unknown interval or --every without --url, and 1 when the command is well formed but its
    // URL, name or profile cannot be used. The messages are fragments, as addRefusals() looks for
    // them inside the error output.
    QTest::newRow("ftp") << QStringList{"add", "A", "--url", "ftp://127.0.0.1/a"} << 1
                         << "cannot use that URL: only http, https and file URLs are fetched, not ftp";
    QTest::newRow("password") << QStringList{"add", "A", "--url", "http://me:pw@127.0.0.1/a"} << 1 << "password";
    QTest::newRow("no scheme") << QStringList{"add", "A", "--url", "lists.example/a"} << 1 << "needs a scheme";
    // Two spaces count as an empty name.
    QTest::newRow("bad name") << QStringList{"add", "  ", "--url", "http://127.0.0.1/a"} << 1
                              << "the profile name is empty";
    QTest::newRow("unknown interval") << QStringList{"add", "A", "--url", "http://127.0.0.1/a", "--every", "monthly"}
                                      << 2 << "'--every' takes off, hourly, daily or weekly";
    QTest::newRow("url and file") << QStringList{"add", "A", "file.txt", "--url", "http://127.0.0.1/a"} << 2
                                  << "takes a FILE or '--url', not both";
    QTest::newRow("every without url") << QStringList{"add", "A", "--every", "daily"} << 2 << "go with '--url'";
    QTest::newRow("url without value") << QStringList{"add", "A", "--url"} << 2 << "'--url' needs a value";
    QTest::newRow("url on another verb") << QStringList{"set", "Dev", "--url", "http://127.0.0.1/a"} << 2
                                         << "'set' has no option '--url'";
    QTest::newRow("refresh of an ordinary profile")
        << QStringList{"refresh", "Dev"} << 1 << "Dev is not a remote profile";
}

void CorvanectlRemoteTest::addRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Taken before the command, so the later comparison shows any rewrite of the store, even one
    // that changes only its formatting.
    const QByteArray store = read_file(store_path());
    const Run result = run(args);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.startsWith("corvanectl: "), result.err.constData());
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QCOMPARE(read_file(store_path()), store);
    QVERIFY(server_->requests().isEmpty());
}

void CorvanectlRemoteTest::refreshKeepsTheLastGoodContentAndSaysWhy()
{
    // One profile goes through four answers in turn, and each step builds on the one before: a
    // good list, an unchanged one, a refused one, a new good one. The failure count goes 0, 1 and
    // back to 0, while the content changes only with a good list.
    server_->set_response("/ads.txt", ok(MIXED_LIST, "\"v1\""));
    QCOMPARE(run({"add", "Ads", "--url", url("/ads.txt")}).code, 0);

    // Unchanged: the request carries the ETag and the server answers 304.
    const Run unchanged = run({"refresh"});
    QCOMPARE(unchanged.code, 0);
    QVERIFY2(unchanged.out.contains("Ads: Unchanged"), unchanged.out.constData());
    QCOMPARE(server_->requests().last().headers.value("if-none-match"), QByteArray("\"v1\""));

    server_->set_response("/ads.txt", ok("<html><head></head><body>oops</body></html>"));
    // The HTML page counts as a failure and sets the exit code to 1, but the content from the
    // first download stays. Replacing it would empty the block list each time a login page answers
    // in place of the server.
    const Run refused = run({"refresh", "Ads"});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.out.contains("Ads: Refused: the server sent an HTML page"), refused.out.constData());
    QVERIFY(refused.err.startsWith("corvanectl: not every download succeeded"));
    Profile ads = load_store()[1];
    QCOMPARE(QByteArray::fromStdString(std::string(profile_content(ads))), BLOCKED);
    QCOMPARE(remote_source(ads)->failures, 1);

    server_->set_response("/ads.txt", ok("0.0.0.0 new.example\n", "\"v2\""));
    QCOMPARE(run({"refresh", "Ads"}).code, 0);
    ads = load_store()[1];
    QCOMPARE(std::string(profile_content(ads)), std::string("0.0.0.0 new.example\n"));
    QCOMPARE(remote_source(ads)->failures, 0);
    QCOMPARE(remote_source(ads)->etag, std::string("\"v2\""));

    // Text set by hand would be overwritten by the next download, so set is refused for a remote
    // profile.
    write_file(home_->filePath("mine.txt"), "10.9.9.9 mine.test\n");
    const Run set = run({"set", "Ads", home_->filePath("mine.txt")});
    QCOMPARE(set.code, 1);
    QVERIFY2(set.err.contains("Ads is a remote profile"), set.err.constData());
}

void CorvanectlRemoteTest::refreshOfAnEnabledProfileWritesTheHostsFile()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable("writes /etc/hosts: " + namespace_problem));
    server_->set_response("/ads.txt", ok(MIXED_LIST, "\"v1\""));
    QCOMPARE(run({"add", "Ads", "--url", url("/ads.txt")}).code, 0);
    QCOMPARE(run({"enable", "Ads"}).code, 0);
    // The expected text comes from the program's own compose function and the saved store, so this
    // proves that file and store agree. The literal checks beside it prove that the lines
    // themselves are right.
    QCOMPARE(read_file(HOSTS),
             QByteArray::fromStdString(compose_hosts_text(ORIGINAL_HOSTS.toStdString(), load_store())));
    QVERIFY(read_file(HOSTS).contains("0.0.0.0 ads.example"));

    server_->set_response("/ads.txt", ok("0.0.0.0 new.example\n10.0.0.1 api.test\n0.0.0.0 api.test\n", "\"v2\""));
    const Run refreshed = run({"refresh"});
    QCOMPARE(refreshed.code, 0);
    const QByteArray hosts = read_file(HOSTS);
    QVERIFY2(hosts.contains("0.0.0.0 new.example\n0.0.0.0 api.test\n"), hosts.constData());
    QVERIFY(!hosts.contains("ads.example"));
    QCOMPARE(hosts, QByteArray::fromStdString(compose_hosts_text(ORIGINAL_HOSTS.toStdString(), load_store())));
    // Dev is off, so api.test conflicts with nothing in force.
    QVERIFY2(!refreshed.out.contains("more line"), refreshed.out.constData());

    // With Dev on, the next list that maps api.test says so.
    QCOMPARE(run({"enable", "Dev", "--yes"}).code, 0);
    server_->set_response("/ads.txt", ok("0.0.0.0 api.test\n0.0.0.0 other.example\n", "\"v3\""));
    const Run conflicting = run({"refresh", "Ads"});
    QCOMPARE(conflicting.code, 0);
    QVERIFY2(conflicting.out.contains("it now maps names that 1 more line in force map too"),
             conflicting.out.constData());
}

// What went wrong, said as it is, never as the status of an answer that was fine.
void CorvanectlRemoteTest::addSaysWhatWentWrong_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QString>("message");

    ScriptedResponse short_length = ok(new_lines(24));
    // The server announces 1084 bytes and sends 542, so the message must read "542 of 1084 bytes
    // came". Both numbers are computed from the body so that the row stays right when new_lines()
    // changes.
    short_length.declared_length = short_length.body.size() * 2;
    QTest::newRow("shorter than its Content-Length")
        << short_length
        << QString("Failed: the download was cut short: %1 of %2 bytes came")
               .arg(short_length.body.size())
               .arg(short_length.declared_length);
    QTest::newRow("chunked, no last chunk")
        << chunked_then({}) << "Failed: the download was cut short: the connection closed before the end of the list";
    for (const char* target : {"file:///etc/passwd", "data:text/plain,0.0.0.0%20x.example", "ftp://127.0.0.1/x"}) {
        ScriptedResponse redirect;
        redirect.status = 302;
        redirect.reason = "Found";
        redirect.headers.append({QByteArray("Location"), QByteArray(target)});
        const QString scheme = QString(target).section(':', 0, 0);
        QTest::addRow("redirect to %s", qPrintable(scheme))
            << redirect
            << "Refused: the server redirected to " + scheme + ":; only redirects to http and https are followed";
    }
}

void CorvanectlRemoteTest::addSaysWhatWentWrong()
{
    QFETCH(ScriptedResponse, response);
    QFETCH(QString, message);
    server_->set_response("/ads.txt", response);
    const Run added = run({"add", "Ads", "--url", url("/ads.txt")});
    QCOMPARE(added.code, 0);
    // The leading ": " and the closing newline pin the message to the whole rest of the line, so
    // an HTTP status or other text added to the reason fails the test.
    QVERIFY2(added.out.contains(": " + message.toUtf8() + "\n"), added.out.constData());
    QVERIFY2(added.err.contains("the first download of Ads did not succeed"), added.err.constData());
    QVERIFY(profile_content(load_store()[1]).empty());
}

// A server that never stops sending a chunked list, as fast as it can.
void CorvanectlRemoteTest::addStopsAnEndlessListNearTheCap()
{
    ScriptedResponse endless = ok(new_lines(10));
    endless.chunked = true;
    endless.endless = true;
    // The body never ends and declares no length, so only a count of the bytes received can stop
    // this download.
    server_->set_response("/ads.txt", endless);
    const Run added = run({"add", "Ads", "--url", url("/ads.txt")});
    QCOMPARE(added.code, 0);
    QVERIFY2(added.out.contains(": Refused: the list is larger than 32 MiB\n"), added.out.constData());
    QVERIFY(profile_content(load_store()[1]).empty());
    // Past the cap, only what the sockets' buffers held on the way.
    const qint64 cap = 32 * 1024 * 1024;
    // The cap is 33,554,432 bytes and the margin 16,777,216, so the server must have sent fewer
    // than 50,331,648. The message alone would also fit a downloader that reads on long after the
    // cap; this bound shows that it hangs up.
    QVERIFY2(server_->body_bytes_sent() < cap + 16 * 1024 * 1024,
             qPrintable(QString("%1 bytes sent").arg(server_->body_bytes_sent())));
}

// A list that breaks off in the middle is never taken for the whole list: the refresh fails, the
// profile keeps its last good list and /etc/hosts is not written.
void CorvanectlRemoteTest::brokenDownloadKeepsTheLastGoodListAndTheHostsFile_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QString>("message");

    // Valid-looking lines after the bad chunk size, so that a reader that skipped the error and
    // carried on would find more list to take.
    const QByteArray rest = "0.0.0.0 late.example\n";
    QTest::newRow("chunk size zz, then the rest")
        << chunked_then("zz\r\n" + rest) << "the download was cut short by a malformed chunk size";
    // This size is valid hexadecimal but does not fit a signed 64-bit number, where its bits would
    // read as -1. It has to be reported as malformed, just like zz, which is not a number at all.
    QTest::newRow("chunk size 2^64-1, then the rest")
        << chunked_then("FFFFFFFFFFFFFFFF\r\n" + rest) << "the download was cut short by a malformed chunk size";
    QTest::newRow("no last chunk") << chunked_then({})
                                   << "the download was cut short: the connection closed before the end of the list";
    ScriptedResponse short_length = ok(new_lines(24));
    // Only one byte is missing, 542 of 543, and all 24 lines arrive whole. Nothing in the text
    // shows the break, so the declared length is the only evidence.
    short_length.declared_length = short_length.body.size() + 1;
    QTest::newRow("shorter than its Content-Length") << short_length << "the download was cut short:";
}

void CorvanectlRemoteTest::brokenDownloadKeepsTheLastGoodListAndTheHostsFile()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable("checks /etc/hosts: " + namespace_problem));
    QFETCH(ScriptedResponse, response);
    QFETCH(QString, message);

    server_->set_response("/ads.txt", ok(MIXED_LIST));
    QCOMPARE(run({"add", "Ads", "--url", url("/ads.txt")}).code, 0);
    QCOMPARE(run({"enable", "Ads"}).code, 0);
    // The snapshot is taken after the enable, when the good list is in the file. Comparing against
    // it later shows that the failed refresh neither removed the old lines nor added any of the
    // partial ones.
    const QByteArray hosts = read_file(HOSTS);
    QVERIFY(hosts.contains("0.0.0.0 ads.example"));

    server_->set_response("/ads.txt", response);
    const Run refreshed = run({"refresh"});
    QCOMPARE(refreshed.code, 1);
    QVERIFY2(refreshed.out.contains("Ads: Failed: " + message.toUtf8()), refreshed.out.constData());
    QVERIFY2(refreshed.err.contains("not every download succeeded"), refreshed.err.constData());
    QCOMPARE(read_file(HOSTS), hosts);
    const Profile ads = load_store()[1];
    QCOMPARE(QByteArray::fromStdString(std::string(profile_content(ads))), BLOCKED);
    QCOMPARE(remote_source(ads)->failures, 1);
}

// "dot.test." in a hosts file never answers for dot.test.
void CorvanectlRemoteTest::namesWithATrailingDotAreBlocked()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable("writes /etc/hosts: " + namespace_problem));
    // Two names on the first line end in a dot and plain.test does not, which gives "2 host lines"
    // and "2 names". The count is of names, not of lines.
    server_->set_response("/ads.txt", ok("0.0.0.0 dot.test. other.test.\n0.0.0.0 plain.test\n"));
    const Run added = run({"add", "Ads", "--url", url("/ads.txt")});
    QCOMPARE(added.code, 0);
    QVERIFY2(added.out.contains(": Updated: 2 host lines, the trailing dot dropped from 2 names\n"),
             added.out.constData());
    QCOMPARE(std::string(profile_content(load_store()[1])),
             std::string("0.0.0.0 dot.test other.test\n0.0.0.0 plain.test\n"));
    QCOMPARE(run({"enable", "Ads"}).code, 0);
    // The lookup asks for the name without the dot and must be answered by the profile, which
    // shows that the rewritten line takes effect and not just that the stored text looks right.
    const Run found = run({"lookup", "dot.test"});
    QCOMPARE(found.code, 0);
    QVERIFY2(found.out.contains("answers (IPv4), from profile [Ads]: 0.0.0.0 dot.test other.test"),
             found.out.constData());
}

int main(int argc, char** argv)
{
    // This comes before the application and the test object are created, because init() and the
    // skip checks read the result. An empty string lets the /etc/hosts cases run.
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    CorvanectlRemoteTest test;
    return QTest::qExec(&test, argc, argv);
}

// Root opens the downloader only where no user can change it: a copy beside corvanectl in a user's
// folder is refused, and nothing is fetched.
void CorvanectlRemoteTest::rootRefusesADownloaderAUserCanChange()
{
    // Root is needed twice: the check under test applies to root, and chown() to another user is
    // allowed only to root. The private namespace is not needed, as the added profile stays off
    // and /etc/hosts is not touched.
    if (::geteuid() != 0)
        QSKIP("the downloader is checked when root opens it");
    // Any id other than root's serves here; chown() takes the number as it is, so no such account
    // has to exist.
    constexpr uid_t USER = 65534;
    const QString tree = home_->filePath("tree");
    QVERIFY(QDir().mkpath(tree));
    const QString built = QFileInfo(CORVANECTL_EXECUTABLE).path();
    for (const char* name : {"corvanectl", "libcorvane_download.so"}) {
        QVERIFY(QFile::copy(built + "/" + name, tree + "/" + name));
        QCOMPARE(::chown(QFile::encodeName(tree + "/" + name).constData(), USER, USER), 0);
    }
    // The folder changes hands as well as the files, since the owner of a folder can replace what
    // is in it whoever owns the files.
    QCOMPARE(::chown(QFile::encodeName(tree).constData(), USER, USER), 0);
    server_->set_response("/ads.txt", ok("0.0.0.0 ads.test\n"));

    // Runs the copy instead of the built program, so that the downloader beside it is the one in
    // the user's folder. The profile is still added, but its content stays empty.
    const Run added = run({"add", "Ads", "--url", url("/ads.txt")}, tree + "/corvanectl");
    QVERIFY2(added.out.contains("root does not open the downloader: "), added.out.constData());
    QVERIFY(server_->requests().isEmpty());
    QVERIFY(profile_content(load_store()[1]).empty());
}

#include "tst_corvanectl_remote.moc"
