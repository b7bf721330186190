// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// RemoteFetcher against a scripted HTTP server on 127.0.0.1 and against local files: what each answer
// of a server becomes, and that a refused or failed refresh keeps the last good content.

#include "core/remote/remote_profile.h"
#include "core/remote/remote_schedule.h"
#include "core/remote/remote_update.h"
#include "remote/remote_fetcher.h"
#include "tests/support/scripted_http_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace corvane;
using corvane::test::ScriptedHttpServer;
using corvane::test::ScriptedResponse;

Q_DECLARE_METATYPE(corvane::test::ScriptedResponse)

namespace {

constexpr std::int64_t NOW = 1'800'000'000;
const QByteArray GOOD_LIST = "# Ads\n0.0.0.0 ads.example\n0.0.0.0 tracker.example\n";
const QByteArray LAST_MODIFIED = "Tue, 15 Dec 2026 10:00:00 GMT";

FetchLimits test_limits()
{
    FetchLimits limits;
    limits.max_bytes = 64 * 1024;
    limits.time_limit_ms = 3000;
    limits.max_redirects = 3;
    return limits;
}

ScriptedResponse ok(const QByteArray& body)
{
    ScriptedResponse response;
    response.body = body;
    return response;
}

QByteArray lines(int count, const char* prefix = "0.0.0.0 host-")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += prefix + QByteArray::number(i) + ".example\n";
    return out;
}

// One fetch, waited for; fails the test when no answer comes.
FetchOutcome fetch_once(RemoteFetcher& fetcher, const RemoteSource& source, const QString& id = "p")
{
    QSignalSpy spy(&fetcher, &RemoteFetcher::finished);
    fetcher.fetch(id, source);
    if (!spy.wait(20000) || spy.isEmpty())
        return FetchOutcome{FetchOutcome::Kind::Failed, {}, {}, {}, 0, 0, "no answer from the fetcher", {}};
    const QList<QVariant> args = spy.takeFirst();
    [&] { QCOMPARE(args.at(0).toString(), id); }();
    return args.at(1).value<FetchOutcome>();
}

std::string text(const QByteArray& bytes)
{
    return bytes.toStdString();
}

}  // namespace

class RemoteFetcherTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstFetchThenNotModifiedThenChanged();
    void refusalsAndFailuresKeepTheLastGoodContent_data();
    void refusalsAndFailuresKeepTheLastGoodContent();
    void bodiesCutShortOfTheirFramingFail_data();
    void bodiesCutShortOfTheirFramingFail();
    void wellFramedChunkedListsAreTakenWhole_data();
    void wellFramedChunkedListsAreTakenWhole();
    void endlessBodiesStopNearTheCap_data();
    void endlessBodiesStopNearTheCap();
    void blockListDropsRedirectsAndCountsThem();
    void redirectsWithinTheLimitAreFollowed();
    void redirectsToOtherSchemesAreRefused_data();
    void redirectsToOtherSchemesAreRefused();
    void largeListIsTakenWhole();
    void fileUrls_data();
    void fileUrls();
    void schemesOtherThanHttpHttpsAndFileAreRefused();
    void oneFetchPerProfileAtATimeAndNeverASynchronousAnswer();
    void destroyingTheFetcherMidwayIsQuiet();
    void certificatesAreCheckedAndHttpsNeverFallsBackToHttp();

private:
    RemoteSource source_for(const QString& path, bool block_list = true) const;
    Profile good_profile(const QString& path) const;

    std::unique_ptr<ScriptedHttpServer> server_;
};

void RemoteFetcherTest::init()
{
    server_ = std::make_unique<ScriptedHttpServer>();
    QVERIFY(server_->listen());
}

void RemoteFetcherTest::cleanup()
{
    server_.reset();
}

RemoteSource RemoteFetcherTest::source_for(const QString& path, bool block_list) const
{
    RemoteSource source;
    source.url = server_->url(path).toStdString();
    source.every = RefreshInterval::Hourly;
    source.block_list = block_list;
    return source;
}

// A profile that has already had one good download from path.
Profile RemoteFetcherTest::good_profile(const QString& path) const
{
    Profile p = make_remote_profile("Ads", source_for(path));
    FetchOutcome good;
    good.kind = FetchOutcome::Kind::Updated;
    good.content = text(GOOD_LIST);
    good.etag = "\"v1\"";
    good.message = "Updated";
    apply_fetch_outcome(p, good, NOW - 3600);
    return p;
}

void RemoteFetcherTest::firstFetchThenNotModifiedThenChanged()
{
    ScriptedResponse first = ok(GOOD_LIST);
    first.etag = "\"v1\"";
    first.headers.append({"Last-Modified", LAST_MODIFIED});
    server_->set_response("/ads.txt", first);
    RemoteFetcher fetcher(test_limits());
    Profile p = make_remote_profile("Ads", source_for("/ads.txt"));

    const FetchOutcome fetched = fetch_once(fetcher, *remote_source(p));
    QCOMPARE(fetched.kind, FetchOutcome::Kind::Updated);
    QCOMPARE(fetched.content, text(GOOD_LIST));
    QCOMPARE(fetched.etag, std::string("\"v1\""));
    QCOMPARE(fetched.last_modified, text(LAST_MODIFIED));
    QCOMPARE(fetched.line_count, 2);
    QCOMPARE(fetched.url, remote_source(p)->url);
    QVERIFY(apply_fetch_outcome(p, fetched, NOW));
    QCOMPARE(server_->requests().size(), 1);
    QVERIFY(!server_->requests()[0].headers.contains("if-none-match"));
    QVERIFY(!server_->requests()[0].headers.contains("if-modified-since"));
    QCOMPARE(server_->requests()[0].headers.value("accept-encoding"), QByteArray("identity"));
    QCOMPARE(next_refresh_due(*remote_source(p)), std::optional<std::int64_t>(NOW + 3600));

    // The second request carries both validators and the server answers 304 without a body.
    const FetchOutcome unchanged = fetch_once(fetcher, *remote_source(p));
    QCOMPARE(unchanged.kind, FetchOutcome::Kind::Unchanged);
    QCOMPARE(server_->requests().size(), 2);
    QCOMPARE(server_->requests()[1].headers.value("if-none-match"), QByteArray("\"v1\""));
    QCOMPARE(server_->requests()[1].headers.value("if-modified-since"), LAST_MODIFIED);
    QVERIFY(!apply_fetch_outcome(p, unchanged, NOW + 3600));
    QCOMPARE(profile_content(p), std::string_view(text(GOOD_LIST)));
    QCOMPARE(remote_source(p)->etag, std::string("\"v1\""));
    QCOMPARE(next_refresh_due(*remote_source(p)), std::optional<std::int64_t>(NOW + 2 * 3600));

    // A changed list.
    ScriptedResponse second = ok("0.0.0.0 new.example\n");
    second.etag = "\"v2\"";
    server_->set_response("/ads.txt", second);
    const FetchOutcome changed = fetch_once(fetcher, *remote_source(p));
    QCOMPARE(changed.kind, FetchOutcome::Kind::Updated);
    QVERIFY(apply_fetch_outcome(p, changed, NOW + 7200));
    QCOMPARE(profile_content(p), std::string_view("0.0.0.0 new.example\n"));
    QCOMPARE(remote_source(p)->etag, std::string("\"v2\""));
    QVERIFY(remote_source(p)->last_modified.empty());
}

void RemoteFetcherTest::refusalsAndFailuresKeepTheLastGoodContent_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    const int refused = static_cast<int>(FetchOutcome::Kind::Refused);
    const int failed = static_cast<int>(FetchOutcome::Kind::Failed);
    const qint64 cap = test_limits().max_bytes;

    QTest::newRow("HTML page") << ok("<!DOCTYPE html>\n<html><body>Sign in</body></html>\n") << refused
                               << "Refused: the server sent an HTML page, not a hosts list";
    QTest::newRow("mostly invalid lines") << ok("0.0.0.0 a.example\nfoo bar baz\n{\"error\": 1}\n") << refused
                                          << "Refused: 2 of 3 lines are not hosts lines";
    QTest::newRow("only redirects in block-list mode")
        << ok("1.2.3.4 yourbank.example\n") << refused << "Refused: no line of the list has a blocking address";

    // Endless: if the cap were checked only at the end, the time limit would end it instead.
    ScriptedResponse endless = ok(lines(100));
    endless.declare_length = false;
    endless.endless = true;
    QTest::newRow("over the cap, no Content-Length")
        << endless << refused << "Refused: the list is larger than 65536 bytes";
    // The body itself is small and slow: only the declared length can end it at once.
    ScriptedResponse declared = ok(GOOD_LIST);
    declared.declared_length = cap + 1;
    declared.chunk_bytes = 4;
    declared.chunk_interval_ms = 500;
    QTest::newRow("over the cap, declared") << declared << refused << "Refused: the list is larger than 65536 bytes";

    ScriptedResponse slow = ok(GOOD_LIST);
    slow.delay_ms = 10000;
    QTest::newRow("no answer within the time limit") << slow << failed << "Failed: no complete answer within 3 s";
    // Bytes keep coming, but the whole answer takes longer than the limit.
    ScriptedResponse trickle = ok(lines(60));
    trickle.chunk_bytes = 16;
    trickle.chunk_interval_ms = 50;
    QTest::newRow("trickling past the time limit") << trickle << failed << "Failed: no complete answer within 3 s";

    ScriptedResponse missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "<html>gone</html>";
    QTest::newRow("404") << missing << failed << "Failed: the server answered HTTP 404 Not Found";
    ScriptedResponse broken;
    broken.status = 503;
    broken.reason = "Service Unavailable\x1b[2J";
    QTest::newRow("503 with a control character in the reason")
        << broken << failed << "Failed: the server answered HTTP 503 Service Unavailable [2J";
    // Read as its leading digits, it would pass for a whole list of 12 bytes.
    ScriptedResponse odd_length = ok(GOOD_LIST);
    odd_length.declare_length = false;
    odd_length.headers.append({QByteArray("Content-Length"), QByteArray("12x")});
    QTest::newRow("malformed Content-Length")
        << odd_length << failed << "Failed: the server's answer has a malformed Content-Length";
    ScriptedResponse empty = ok({});
    QTest::newRow("empty body") << empty << refused << "Refused: the list holds no hosts lines";
}

void RemoteFetcherTest::refusalsAndFailuresKeepTheLastGoodContent()
{
    QFETCH(ScriptedResponse, response);
    QFETCH(int, kind);
    QFETCH(QString, message);

    server_->set_response("/ads.txt", response);
    RemoteFetcher fetcher(test_limits());
    Profile p = good_profile("/ads.txt");
    QElapsedTimer clock;
    clock.start();
    const FetchOutcome outcome = fetch_once(fetcher, *remote_source(p));
    QVERIFY2(QString::fromStdString(outcome.message).startsWith(message), outcome.message.c_str());
    QCOMPARE(static_cast<int>(outcome.kind), kind);
    QVERIFY(outcome.content.empty());

    QVERIFY(!apply_fetch_outcome(p, outcome, NOW));
    QCOMPARE(profile_content(p), std::string_view(text(GOOD_LIST)));
    const RemoteSource after = *remote_source(p);
    QCOMPARE(after.etag, std::string("\"v1\""));
    QCOMPARE(after.failures, 1);
    QCOMPARE(after.last_attempt, NOW);
    QCOMPARE(after.last_success, NOW - 3600);
    QCOMPARE(after.last_result, outcome.message);
    // Retried after one interval, not sooner.
    QCOMPARE(next_refresh_due(after), std::optional<std::int64_t>(NOW + 3600));
}

// Each row ends the body other than its framing says, then closes: never a list, and the last good
// one stays.
void RemoteFetcherTest::bodiesCutShortOfTheirFramingFail_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QString>("message");

    const QByteArray first = lines(24);
    const QByteArray rest = lines(26, "0.0.0.0 rest-");
    const QString cut = "Failed: the download was cut short";

    ScriptedResponse short_length = ok(first);
    short_length.declared_length = first.size() + 100;
    QTest::newRow("shorter than its Content-Length")
        << short_length << cut + QString(": %1 of %2 bytes came").arg(first.size()).arg(first.size() + 100);

    ScriptedResponse chunked = ok(first);
    chunked.chunked = true;
    chunked.chunk_bytes = 200;
    const auto ending = [&](const QByteArray& end) {
        ScriptedResponse response = chunked;
        response.chunked_end = end;
        return response;
    };
    const QString closed = cut + ": the connection closed before the end of the list";
    const QString bad_size = cut + " by a malformed chunk size";
    QTest::newRow("chunked, no last chunk") << ending({}) << closed;
    QTest::newRow("chunked, a chunk cut inside") << ending("400\r\n0.0.0.0 half.example\n") << closed;
    QTest::newRow("chunked, closed inside a chunk size") << ending("1") << closed;
    QTest::newRow("chunked, size zz, then the rest") << ending("zz\r\n" + rest) << bad_size;
    QTest::newRow("chunked, size zz, then a close") << ending("zz\r\n") << bad_size;
    QTest::newRow("chunked, size 2^64-1, then the rest") << ending("FFFFFFFFFFFFFFFF\r\n" + rest) << bad_size;
    QTest::newRow("chunked, size 2^64-1, then the end") << ending("FFFFFFFFFFFFFFFF\r\n\r\n") << bad_size;
    QTest::newRow("chunked, negative size") << ending("-1\r\n" + rest + "\r\n0\r\n\r\n") << bad_size;
    QTest::newRow("chunked, empty size line") << ending("\r\n" + rest) << bad_size;
    QTest::newRow("chunked, a chunk longer than its size")
        << ending("5\r\n0.0.0.0 x.example\n\r\n0\r\n\r\n") << cut + " by a chunk longer than its size";
}

void RemoteFetcherTest::bodiesCutShortOfTheirFramingFail()
{
    QFETCH(ScriptedResponse, response);
    QFETCH(QString, message);

    server_->set_response("/ads.txt", response);
    RemoteFetcher fetcher(test_limits());
    Profile p = good_profile("/ads.txt");
    const FetchOutcome outcome = fetch_once(fetcher, *remote_source(p));
    QCOMPARE(QString::fromStdString(outcome.message), message);
    QCOMPARE(outcome.kind, FetchOutcome::Kind::Failed);
    QVERIFY(!apply_fetch_outcome(p, outcome, NOW));
    QCOMPARE(profile_content(p), std::string_view(text(GOOD_LIST)));
    QCOMPARE(remote_source(p)->failures, 1);
}

void RemoteFetcherTest::wellFramedChunkedListsAreTakenWhole_data()
{
    QTest::addColumn<ScriptedResponse>("response");

    ScriptedResponse chunked = ok(lines(50));
    chunked.chunked = true;
    QTest::newRow("one chunk") << chunked;
    chunked.chunk_bytes = 7;
    QTest::newRow("many small chunks") << chunked;
    ScriptedResponse extended = ok({});
    extended.chunked = true;
    extended.chunked_end = "0000A;name=value\r\n" + lines(50).left(10) + "\r\n" +
                           QByteArray::number(lines(50).size() - 10, 16) + " ; x\r\n" + lines(50).mid(10) +
                           "\r\n0\r\nX-Checksum: 1\r\n\r\n";
    QTest::newRow("extensions, leading zeros and a trailer") << extended;
}

void RemoteFetcherTest::wellFramedChunkedListsAreTakenWhole()
{
    QFETCH(ScriptedResponse, response);
    server_->set_response("/ads.txt", response);
    RemoteFetcher fetcher(test_limits());
    const FetchOutcome outcome = fetch_once(fetcher, source_for("/ads.txt"));
    QVERIFY2(outcome.kind == FetchOutcome::Kind::Updated, outcome.message.c_str());
    QCOMPARE(outcome.content, text(lines(50)));
}

// The shipped cap against a server that never stops sending, as fast as it can: the download ends
// soon after the cap, whatever the framing, and never keeps what came.
void RemoteFetcherTest::endlessBodiesStopNearTheCap_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("chunked") << true;
    QTest::newRow("until the connection closes") << false;
}

void RemoteFetcherTest::endlessBodiesStopNearTheCap()
{
    QFETCH(bool, chunked);
    ScriptedResponse endless = ok(lines(10));
    endless.declare_length = false;
    endless.chunked = chunked;
    endless.endless = true;
    server_->set_response("/ads.txt", endless);
    RemoteFetcher fetcher;
    const qint64 cap = FetchLimits{}.max_bytes;
    const FetchOutcome outcome = fetch_once(fetcher, source_for("/ads.txt"));
    QCOMPARE(outcome.message, std::string("Refused: the list is larger than 32 MiB"));
    QVERIFY(outcome.content.empty());
    // What the network itself holds (socket buffers on both sides) comes on top of the cap, not more.
    QTest::qWait(200);
    QVERIFY2(server_->body_bytes_sent() < cap + 16 * 1024 * 1024,
             qPrintable(QString("%1 bytes sent").arg(server_->body_bytes_sent())));
}

void RemoteFetcherTest::blockListDropsRedirectsAndCountsThem()
{
    const QByteArray body = "0.0.0.0 ads.example\n1.2.3.4 yourbank.example\n::1 tracker.example\n"
                            "10.1.1.1 intranet.example\n";
    server_->set_response("/mixed.txt", ok(body));
    RemoteFetcher fetcher(test_limits());

    Profile blocking = make_remote_profile("Ads", source_for("/mixed.txt"));
    const FetchOutcome filtered = fetch_once(fetcher, *remote_source(blocking));
    QCOMPARE(filtered.kind, FetchOutcome::Kind::Updated);
    QCOMPARE(filtered.content, std::string("0.0.0.0 ads.example\n::1 tracker.example\n"));
    QCOMPARE(filtered.dropped_lines, 2);
    QVERIFY2(QString::fromStdString(filtered.message).contains("2 lines with an address other than"),
             filtered.message.c_str());
    QVERIFY(apply_fetch_outcome(blocking, filtered, NOW));
    QCOMPARE(remote_source(blocking)->dropped_lines, 2);

    Profile team = make_remote_profile("Team", source_for("/mixed.txt", false));
    const FetchOutcome whole = fetch_once(fetcher, *remote_source(team));
    QCOMPARE(whole.kind, FetchOutcome::Kind::Updated);
    QCOMPARE(whole.content, text(body));
    QCOMPARE(whole.dropped_lines, 0);
}

void RemoteFetcherTest::redirectsWithinTheLimitAreFollowed()
{
    server_->set_response("/list", ok(GOOD_LIST));
    server_->set_redirect("/a", "/b", 301);
    server_->set_redirect("/b", "/c", 302);
    server_->set_redirect("/c", "/list", 307);
    server_->set_redirect("/d", "/a", 302);
    RemoteFetcher fetcher(test_limits());

    const FetchOutcome followed = fetch_once(fetcher, source_for("/a"));
    QCOMPARE(followed.kind, FetchOutcome::Kind::Updated);
    QCOMPARE(followed.content, text(GOOD_LIST));

    const FetchOutcome too_many = fetch_once(fetcher, source_for("/d"));
    QCOMPARE(too_many.kind, FetchOutcome::Kind::Failed);
    QCOMPARE(too_many.message, std::string("Failed: more than 3 redirects"));
}

void RemoteFetcherTest::redirectsToOtherSchemesAreRefused_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << "file";
    QTest::newRow("data") << QByteArray("data:text/plain,0.0.0.0%20x.example") << "data";
    QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/hosts") << "ftp";
}

void RemoteFetcherTest::redirectsToOtherSchemesAreRefused()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, scheme);
    server_->set_redirect("/ads.txt", target);
    RemoteFetcher fetcher(test_limits());
    const FetchOutcome outcome = fetch_once(fetcher, source_for("/ads.txt"));
    QCOMPARE(QString::fromStdString(outcome.message),
             "Refused: the server redirected to " + scheme + ":; only redirects to http and https are followed");
    QCOMPARE(outcome.kind, FetchOutcome::Kind::Refused);
}

void RemoteFetcherTest::largeListIsTakenWhole()
{
    const QByteArray body = lines(200'000, "0.0.0.0 ad-");
    server_->set_response("/big.txt", ok(body));
    RemoteFetcher fetcher;  // the shipped limits
    const FetchOutcome outcome = fetch_once(fetcher, source_for("/big.txt"));
    QCOMPARE(outcome.kind, FetchOutcome::Kind::Updated);
    QCOMPARE(outcome.line_count, 200'000);
    QCOMPARE(outcome.content.size(), static_cast<std::size_t>(body.size()));
}

void RemoteFetcherTest::fileUrls_data()
{
    QTest::addColumn<QByteArray>("body");  // empty with a null array: no file at all
    QTest::addColumn<bool>("directory");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    const int refused = static_cast<int>(FetchOutcome::Kind::Refused);
    QTest::newRow("good list") << GOOD_LIST << false << static_cast<int>(FetchOutcome::Kind::Updated)
                               << "Updated: 2 host lines";
    QTest::newRow("missing") << QByteArray() << false << static_cast<int>(FetchOutcome::Kind::Failed)
                             << "Failed: no file";
    QTest::newRow("a folder") << QByteArray() << true << refused << "is not a regular file";
    QTest::newRow("over the cap") << lines(5000) << false << refused << "Refused: the list is larger than 65536 bytes";
    QTest::newRow("HTML") << QByteArray("<html><body>hi</body></html>") << false << refused << "an HTML page";
}

void RemoteFetcherTest::fileUrls()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, directory);
    QFETCH(int, kind);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    if (directory) {
        QVERIFY(QDir().mkdir(path));
    } else if (!body.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
    }
    RemoteSource source;
    source.url = QUrl::fromLocalFile(path).toString().toStdString();
    RemoteFetcher fetcher(test_limits());
    const FetchOutcome outcome = fetch_once(fetcher, source);
    QVERIFY2(QString::fromStdString(outcome.message).contains(message), outcome.message.c_str());
    QCOMPARE(static_cast<int>(outcome.kind), kind);
    if (outcome.kind == FetchOutcome::Kind::Updated)
        QCOMPARE(outcome.content, text(body));
}

void RemoteFetcherTest::schemesOtherThanHttpHttpsAndFileAreRefused()
{
    RemoteFetcher fetcher(test_limits());
    RemoteSource source;
    source.url = "ftp://127.0.0.1/hosts";
    const FetchOutcome ftp = fetch_once(fetcher, source);
    QCOMPARE(ftp.kind, FetchOutcome::Kind::Refused);
    QCOMPARE(ftp.message, std::string("Refused: only http, https and file URLs are fetched, not ftp"));

    source.url = "http://me:secret@127.0.0.1:" + std::to_string(server_->port()) + "/ads.txt";
    const FetchOutcome password = fetch_once(fetcher, source);
    QCOMPARE(password.kind, FetchOutcome::Kind::Refused);
    QVERIFY(server_->requests().isEmpty());
}

void RemoteFetcherTest::oneFetchPerProfileAtATimeAndNeverASynchronousAnswer()
{
    ScriptedResponse slow = ok(GOOD_LIST);
    slow.delay_ms = 300;
    server_->set_response("/slow.txt", slow);
    RemoteFetcher fetcher(test_limits());
    QSignalSpy spy(&fetcher, &RemoteFetcher::finished);

    fetcher.fetch("a", source_for("/slow.txt"));
    fetcher.fetch("a", source_for("/slow.txt"));
    fetcher.fetch("b", source_for("/slow.txt"));
    QVERIFY(fetcher.busy("a"));
    QVERIFY(fetcher.busy("b"));
    QVERIFY(!fetcher.busy("c"));
    // Even a refusal found before any request comes through the event loop, never from inside fetch().
    RemoteSource bad;
    bad.url = "gopher://x";
    fetcher.fetch("c", bad);
    QCOMPARE(spy.size(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 3, 20000);
    QTest::qWait(500);
    QCOMPARE(spy.size(), 3);
    QStringList ids;
    for (const QList<QVariant>& args : spy)
        ids << args.at(0).toString();
    ids.sort();
    QCOMPARE(ids, (QStringList{"a", "b", "c"}));
    QCOMPARE(server_->requests().size(), 2);
    QVERIFY(!fetcher.busy("a"));
}

void RemoteFetcherTest::destroyingTheFetcherMidwayIsQuiet()
{
    ScriptedResponse slow = ok(GOOD_LIST);
    slow.delay_ms = 2000;
    server_->set_response("/slow.txt", slow);
    server_->set_response("/big.txt", ok(lines(200'000, "0.0.0.0 ad-")));
    QStringList answered;
    {
        auto fetcher = std::make_unique<RemoteFetcher>();
        connect(fetcher.get(), &RemoteFetcher::finished, this,
                [&](const QString& id, const FetchOutcome&) { answered << id; });
        fetcher->fetch("slow", source_for("/slow.txt"));
        fetcher->fetch("big", source_for("/big.txt"));
        // Gone while one download waits and the other is arriving or being checked.
        QTRY_VERIFY_WITH_TIMEOUT(server_->body_bytes_sent() > 0, 10000);
    }
    QTest::qWait(300);
    QVERIFY(!answered.contains("slow"));
}

// The server's certificate is self-signed for 127.0.0.1 (tests/remote/tls, made for this test only).
void RemoteFetcherTest::certificatesAreCheckedAndHttpsNeverFallsBackToHttp()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    QFile cert_file(CORVANE_TEST_TLS_DIR "/localhost.crt");
    QFile key_file(CORVANE_TEST_TLS_DIR "/localhost.key");
    QVERIFY(cert_file.open(QIODevice::ReadOnly));
    QVERIFY(key_file.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&cert_file, QSsl::Pem);
    const QSslKey key(&key_file, QSsl::Ec, QSsl::Pem);
    QVERIFY(!certificate.isNull());
    QVERIFY(!key.isNull());
    QSslConfiguration served = QSslConfiguration::defaultConfiguration();
    served.setLocalCertificate(certificate);
    served.setPrivateKey(key);
    ScriptedHttpServer tls;
    QVERIFY(tls.listen_tls(served));
    tls.set_response("/list", ok(GOOD_LIST));
    tls.set_redirect("/down", server_->url("/list").toUtf8());
    server_->set_response("/list", ok(GOOD_LIST));
    RemoteSource source;

    // Not trusted: the download fails, whatever the server would have sent.
    {
        RemoteFetcher fetcher(test_limits());
        source.url = tls.url("/list").toStdString();
        const FetchOutcome untrusted = fetch_once(fetcher, source);
        QCOMPARE(untrusted.kind, FetchOutcome::Kind::Failed);
        QVERIFY2(QString::fromStdString(untrusted.message).startsWith("Failed: the secure connection was refused"),
                 untrusted.message.c_str());
        QVERIFY(tls.requests().isEmpty());
    }

    // Trusted (as a system certificate would be): the list comes, and a redirect to http is refused.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });
    RemoteFetcher fetcher(test_limits());
    const FetchOutcome trusted = fetch_once(fetcher, source);
    QVERIFY2(trusted.kind == FetchOutcome::Kind::Updated, trusted.message.c_str());
    QCOMPARE(trusted.content, text(GOOD_LIST));

    source.url = tls.url("/down").toStdString();
    const FetchOutcome downgraded = fetch_once(fetcher, source);
    QCOMPARE(downgraded.kind, FetchOutcome::Kind::Refused);
    QCOMPARE(downgraded.message, std::string("Refused: the server redirected from https to http"));
    QVERIFY(server_->requests().isEmpty());
}

QTEST_GUILESS_MAIN(RemoteFetcherTest)
#include "tst_remote_fetcher.moc"
