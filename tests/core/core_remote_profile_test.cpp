// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The remote profile record: what it keeps, how a fetch's outcome changes it, when it is due again,
// and which URLs it takes.

#include "core/remote/remote_profile.h"
#include "core/remote/remote_schedule.h"
#include "core/remote/remote_update.h"
#include "core/remote/remote_url.h"

#include <QtTest>

using namespace corvane;

Q_DECLARE_METATYPE(std::optional<std::int64_t>)

namespace {

constexpr qint64 HOUR = 3600;
constexpr qint64 DAY = 24 * HOUR;
constexpr qint64 T0 = 1'800'000'000;

RemoteSource source_for(std::string url)
{
    RemoteSource source;
    source.url = std::move(url);
    return source;
}

FetchOutcome outcome_of(FetchOutcome::Kind kind, std::string content = {}, std::string message = "m")
{
    FetchOutcome outcome;
    outcome.kind = kind;
    outcome.content = std::move(content);
    outcome.message = std::move(message);
    return outcome;
}

}  // namespace

class RemoteProfileTest final : public QObject {
    Q_OBJECT

private slots:
    void recordKeepsWhatItDoesNotKnow();
    void membersOfTheWrongTypeReadAsDefaults();
    void makeLocalKeepsTheContent();

    void updatedReplacesContentAndValidators();
    void unchangedKeepsEverything();
    void failuresKeepTheLastGoodContentAndCount();
    void staleOutcomesAreIgnored();

    void nextRefreshDue_data();
    void nextRefreshDue();

    void urls_data();
    void urls();
};

void RemoteProfileTest::recordKeepsWhatItDoesNotKnow()
{
    RemoteSource source = source_for("https://lists.example/hosts");
    source.every = RefreshInterval::Weekly;
    source.block_list = false;
    Profile p = make_remote_profile("Team", source);
    QCOMPARE(QString::fromStdString(p.dump()).left(7), QString("{\"id\":\""));
    std::vector<std::string> keys;
    for (const auto& item : p.items())
        keys.push_back(item.key());
    QCOMPARE(keys, (std::vector<std::string>{"id", "name", "content", "checked", "remote"}));
    QCOMPARE(remote_source(p), std::optional<RemoteSource>(source));

    // A newer version's members, in the record and in "remote", survive an update in place.
    p["remote"]["mirror"] = "https://mirror.example/hosts";
    p["colour"] = "green";
    source.etag = "\"abc\"";
    source.failures = 2;
    set_remote_source(p, source);
    QVERIFY(p["remote"]["mirror"] == "https://mirror.example/hosts");
    QVERIFY(p["colour"] == "green");
    QCOMPARE(remote_source(p)->etag, std::string("\"abc\""));
    QCOMPARE(remote_source(p)->failures, 2);
}

void RemoteProfileTest::membersOfTheWrongTypeReadAsDefaults()
{
    Profile p = make_profile("X", "");
    p["remote"] = {{"url", "http://a.example/"},  {"every", 7},     {"block_list", "no"}, {"etag", 5},
                   {"last_success", "yesterday"}, {"failures", 1.5}};
    const std::optional<RemoteSource> source = remote_source(p);
    QVERIFY(source);
    QCOMPARE(source->every, RefreshInterval::Daily);
    QVERIFY(source->block_list);
    QVERIFY(source->etag.empty());
    QCOMPARE(source->last_success, 0);
    QCOMPARE(source->failures, 0);

    p["remote"] = {{"url", 3}};
    QVERIFY(!is_remote(p));
    p["remote"] = "http://a.example/";
    QVERIFY(!is_remote(p));
}

void RemoteProfileTest::makeLocalKeepsTheContent()
{
    Profile p = make_remote_profile("Ads", source_for("http://a.example/"));
    set_profile_content(p, "0.0.0.0 ads.example\n");
    set_profile_checked(p, true);
    make_local(p);
    QVERIFY(!is_remote(p));
    QCOMPARE(profile_content(p), std::string_view("0.0.0.0 ads.example\n"));
    QVERIFY(profile_checked(p));
    QVERIFY(!p.contains("remote"));
}

void RemoteProfileTest::updatedReplacesContentAndValidators()
{
    RemoteSource source = source_for("http://a.example/");
    source.failures = 3;
    source.etag = "\"old\"";
    Profile p = make_remote_profile("Ads", source);
    p["remote"]["mirror"] = "kept";

    FetchOutcome outcome = outcome_of(FetchOutcome::Kind::Updated, "0.0.0.0 a.example\n", "Updated: 1 host line");
    outcome.etag = "\"new\"";
    outcome.last_modified = "Wed, 16 Dec 2026 06:00:00 GMT";
    outcome.dropped_lines = 4;
    QVERIFY(apply_fetch_outcome(p, outcome, T0));
    QCOMPARE(profile_content(p), std::string_view("0.0.0.0 a.example\n"));
    RemoteSource after = *remote_source(p);
    QCOMPARE(after.etag, std::string("\"new\""));
    QCOMPARE(after.last_modified, std::string("Wed, 16 Dec 2026 06:00:00 GMT"));
    QCOMPARE(after.last_attempt, T0);
    QCOMPARE(after.last_success, T0);
    QCOMPARE(after.failures, 0);
    QCOMPARE(after.dropped_lines, 4);
    QCOMPARE(after.last_result, std::string("Updated: 1 host line"));
    QVERIFY(p["remote"]["mirror"] == "kept");

    // The same list again (a server without validators): the store changes, the content does not.
    outcome.etag.clear();
    QVERIFY(!apply_fetch_outcome(p, outcome, T0 + DAY));
    QCOMPARE(remote_source(p)->last_success, T0 + DAY);
    QVERIFY(remote_source(p)->etag.empty());
}

void RemoteProfileTest::unchangedKeepsEverything()
{
    RemoteSource source = source_for("http://a.example/");
    source.etag = "\"v1\"";
    source.last_modified = "Tue, 15 Dec 2026 06:00:00 GMT";
    source.last_success = T0;
    source.dropped_lines = 2;
    source.failures = 1;
    Profile p = make_remote_profile("Ads", source);
    set_profile_content(p, "0.0.0.0 a.example\n");

    QVERIFY(!apply_fetch_outcome(p, outcome_of(FetchOutcome::Kind::Unchanged, {}, "Unchanged"), T0 + DAY));
    QCOMPARE(profile_content(p), std::string_view("0.0.0.0 a.example\n"));
    const RemoteSource after = *remote_source(p);
    QCOMPARE(after.etag, source.etag);
    QCOMPARE(after.last_modified, source.last_modified);
    QCOMPARE(after.dropped_lines, 2);
    QCOMPARE(after.last_success, T0 + DAY);
    QCOMPARE(after.last_attempt, T0 + DAY);
    QCOMPARE(after.failures, 0);
    QCOMPARE(after.last_result, std::string("Unchanged"));
}

void RemoteProfileTest::failuresKeepTheLastGoodContentAndCount()
{
    RemoteSource source = source_for("http://a.example/");
    source.etag = "\"v1\"";
    source.last_success = T0;
    Profile p = make_remote_profile("Ads", source);
    set_profile_content(p, "0.0.0.0 a.example\n");

    QVERIFY(!apply_fetch_outcome(p, outcome_of(FetchOutcome::Kind::Refused, "<html>", "Refused: HTML"), T0 + DAY));
    QVERIFY(!apply_fetch_outcome(p, outcome_of(FetchOutcome::Kind::Failed, {}, "Failed: HTTP 500"), T0 + 2 * DAY));
    QCOMPARE(profile_content(p), std::string_view("0.0.0.0 a.example\n"));
    const RemoteSource after = *remote_source(p);
    QCOMPARE(after.failures, 2);
    QCOMPARE(after.last_success, T0);
    QCOMPARE(after.last_attempt, T0 + 2 * DAY);
    QCOMPARE(after.etag, std::string("\"v1\""));
    QCOMPARE(after.last_result, std::string("Failed: HTTP 500"));
}

void RemoteProfileTest::staleOutcomesAreIgnored()
{
    Profile local = make_profile("Mine", "10.0.0.1 api.test\n");
    const Profile before = local;
    QVERIFY(!apply_fetch_outcome(local, outcome_of(FetchOutcome::Kind::Updated, "0.0.0.0 a.example\n"), T0));
    QCOMPARE(local, before);

    Profile moved = make_remote_profile("Ads", source_for("http://new.example/"));
    const Profile moved_before = moved;
    FetchOutcome old = outcome_of(FetchOutcome::Kind::Updated, "0.0.0.0 a.example\n");
    old.url = "http://old.example/";
    QVERIFY(!apply_fetch_outcome(moved, old, T0));
    QCOMPARE(moved, moved_before);
    old.url = "http://new.example/";
    QVERIFY(apply_fetch_outcome(moved, old, T0));
}

void RemoteProfileTest::nextRefreshDue_data()
{
    QTest::addColumn<int>("every");
    QTest::addColumn<qint64>("last_attempt");
    QTest::addColumn<qint64>("last_success");
    QTest::addColumn<int>("failures");
    QTest::addColumn<std::optional<std::int64_t>>("due");

    const auto daily = static_cast<int>(RefreshInterval::Daily);
    const auto hourly = static_cast<int>(RefreshInterval::Hourly);
    const auto weekly = static_cast<int>(RefreshInterval::Weekly);
    const auto off = static_cast<int>(RefreshInterval::Off);
    using Due = std::optional<std::int64_t>;
    QTest::newRow("never fetched: due now") << daily << qint64(0) << qint64(0) << 0 << Due(0);
    QTest::newRow("off, never fetched") << off << qint64(0) << qint64(0) << 0 << Due();
    QTest::newRow("off after failures") << off << T0 << qint64(0) << 3 << Due();
    QTest::newRow("hourly after a success") << hourly << T0 << T0 << 0 << Due(T0 + HOUR);
    QTest::newRow("daily after a success") << daily << T0 << T0 << 0 << Due(T0 + DAY);
    QTest::newRow("weekly after a success") << weekly << T0 << T0 << 0 << Due(T0 + 7 * DAY);
    QTest::newRow("1 failure: one interval") << daily << T0 + 5 << T0 << 1 << Due(T0 + 5 + DAY);
    QTest::newRow("2 failures: two intervals") << daily << T0 << T0 - DAY << 2 << Due(T0 + 2 * DAY);
    QTest::newRow("3 failures: four intervals") << hourly << T0 << qint64(0) << 3 << Due(T0 + 4 * HOUR);
    QTest::newRow("4 failures: eight intervals") << hourly << T0 << qint64(0) << 4 << Due(T0 + 8 * HOUR);
    QTest::newRow("many failures: still eight") << hourly << T0 << qint64(0) << 60 << Due(T0 + 8 * HOUR);
    QTest::newRow("first try failed") << weekly << T0 << qint64(0) << 1 << Due(T0 + 7 * DAY);
    QTest::newRow("failures below zero read as none") << daily << T0 << T0 << -4 << Due(T0 + DAY);
}

void RemoteProfileTest::nextRefreshDue()
{
    QFETCH(int, every);
    QFETCH(qint64, last_attempt);
    QFETCH(qint64, last_success);
    QFETCH(int, failures);
    QFETCH(std::optional<std::int64_t>, due);

    RemoteSource source = source_for("http://a.example/");
    source.every = static_cast<RefreshInterval>(every);
    source.last_attempt = last_attempt;
    source.last_success = last_success;
    source.failures = failures;
    QCOMPARE(next_refresh_due(source), due);
}

void RemoteProfileTest::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("problem");

    QTest::newRow("https") << "https://lists.example/hosts.txt"
                           << "";
    QTest::newRow("http with port and query") << "http://127.0.0.1:8080/h?x=1"
                                              << "";
    QTest::newRow("scheme in capitals") << "HTTPS://lists.example/"
                                        << "";
    QTest::newRow("user without password") << "https://me@lists.example/"
                                           << "";
    QTest::newRow("file") << "file:///home/me/hosts.txt"
                          << "";
    QTest::newRow("file on localhost") << "file://localhost/home/me/hosts.txt"
                                       << "";
    QTest::newRow("empty") << ""
                           << "the URL is empty";
    QTest::newRow("no scheme") << "lists.example/hosts"
                               << "needs a scheme";
    QTest::newRow("ftp") << "ftp://lists.example/hosts"
                         << "only http, https and file URLs are fetched, not ftp";
    QTest::newRow("javascript") << "javascript://x"
                                << "not javascript";
    QTest::newRow("password") << "https://me:secret@lists.example/"
                              << "carries a password";
    QTest::newRow("file on another host") << "file://server/share/hosts"
                                          << "not on server";
    QTest::newRow("no host") << "https:///hosts"
                             << "names no host";
    QTest::newRow("blank") << "https://lists.example/a b"
                           << "blank or a control character";
    QTest::newRow("line feed") << "https://lists.example/a\nb"
                               << "blank or a control character";
}

void RemoteProfileTest::urls()
{
    QFETCH(QString, url);
    QFETCH(QString, problem);
    const QString found = QString::fromStdString(remote_url_problem(url.toStdString()));
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

QTEST_APPLESS_MAIN(RemoteProfileTest)
#include "core_remote_profile_test.moc"
