// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The checks a downloaded list passes before it can become a profile's content.

#include "core/base/constants.h"
#include "core/hosts/conflicts.h"
#include "core/hosts/hosts_document.h"
#include "core/remote/remote_content_check.h"

#include <QtTest>

using namespace corvane;

namespace {

std::string bytes(const QByteArray& data)
{
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

QByteArray lines_of(const char* line, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray(line).replace("%", QByteArray::number(i)) + "\n";
    return out;
}

}  // namespace

class RemoteContentCheckTest final : public QObject {
    Q_OBJECT

private slots:
    void acceptedBodies_data();
    void acceptedBodies();
    void refusedBodies_data();
    void refusedBodies();
    void forgedMarkersNeverReachTheManagedBlock_data();
    void forgedMarkersNeverReachTheManagedBlock();
    void outcomeCarriesValidatorsAndSaysWhatWasDropped();
    void namesWithATrailingDotAreKeptWithoutIt();
};

// Each row: the body, the mode, and exactly what is kept, with the counts.
void RemoteContentCheckTest::acceptedBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("block_list");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("invalid");

    QTest::newRow("block list, comments and blank lines stay")
        << QByteArray("# Ads\n\n0.0.0.0 ads.example\t# banner\n127.0.0.1 a.example b.example\n:: c.example\n"
                      "::1 d.example\n")
        << true
        << QByteArray("# Ads\n\n0.0.0.0 ads.example\t# banner\n127.0.0.1 a.example b.example\n:: c.example\n"
                      "::1 d.example\n")
        << 4 << 0 << 0;
    QTest::newRow("block list drops redirects and counts them")
        << QByteArray("0.0.0.0 ads.example\n1.2.3.4 yourbank.example\n10.0.0.1 intranet.example\n"
                      "0:0:0:0:0:0:0:1 e.example\n::ffff:127.0.0.1 f.example\n::1%lo g.example\n"
                      "127.0.0.2 h.example\n")
        << true << QByteArray("0.0.0.0 ads.example\n0:0:0:0:0:0:0:1 e.example\n") << 2 << 5 << 0;
    QTest::newRow("block list off keeps every address")
        << QByteArray("1.2.3.4 yourbank.example\nfe80::1%eth0 router.example\n0.0.0.0 ads.example\n") << false
        << QByteArray("1.2.3.4 yourbank.example\nfe80::1%eth0 router.example\n0.0.0.0 ads.example\n") << 3 << 0 << 0;
    QTest::newRow("CRLF and lone CR become LF")
        << QByteArray("# list\r\n0.0.0.0 a.example\r\n0.0.0.0 b.example\r0.0.0.0 c.example\r\n") << true
        << QByteArray("# list\n0.0.0.0 a.example\n0.0.0.0 b.example\n0.0.0.0 c.example\n") << 3 << 0 << 0;
    QTest::newRow("byte order mark dropped") << QByteArray("\xEF\xBB\xBF"
                                                           "0.0.0.0 a.example\n")
                                             << true << QByteArray("0.0.0.0 a.example\n") << 1 << 0 << 0;
    QTest::newRow("Latin-1 read and written as UTF-8")
        << QByteArray("# Liste f\xFCr caf\xE9s\n0.0.0.0 a.example\n") << true
        << QByteArray("# Liste f\xC3\xBCr caf\xC3\xA9s\n0.0.0.0 a.example\n") << 1 << 0 << 0;
    QTest::newRow("UTF-8 comments stay as they are") << QByteArray("# 广告 🚫\n0.0.0.0 a.example\n") << true
                                                     << QByteArray("# 广告 🚫\n0.0.0.0 a.example\n") << 1 << 0 << 0;
    QTest::newRow("no final line feed stays without one")
        << QByteArray("0.0.0.0 a.example\n0.0.0.0 b.example") << true
        << QByteArray("0.0.0.0 a.example\n0.0.0.0 b.example") << 2 << 0 << 0;
    // One line in eleven is not a hosts line: it is dropped and counted, the list passes.
    QTest::newRow("a few lines that are not hosts lines are dropped")
        << lines_of("0.0.0.0 ads%.example", 10) + "not a hosts line\n"
        << true << lines_of("0.0.0.0 ads%.example", 10) << 10 << 0 << 1;
    // What the resolver would read differently from what the check sees is not a hosts line.
    QTest::newRow("lookalike lines are not hosts lines")
        << lines_of("0.0.0.0 ads%.example", 40) +
               "127.000.000.001 zeros.example\n0.0.0.0\xC2\xA0nbsp.example\n0.0.0.0 b\xC3\xBC"
               "cher.example\n"
               "0.0.0.0 a\x01.example\n"
        << true << lines_of("0.0.0.0 ads%.example", 40) << 40 << 0 << 4;
}

void RemoteContentCheckTest::acceptedBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, block_list);
    QFETCH(QByteArray, content);
    QFETCH(int, kept);
    QFETCH(int, dropped);
    QFETCH(int, invalid);

    const ContentCheck check = check_remote_content(bytes(body), block_list);
    QVERIFY2(check.accepted, check.reason.c_str());
    QCOMPARE(QByteArray::fromStdString(check.content), content);
    QCOMPARE(check.line_count, kept);
    QCOMPARE(check.dropped_lines, dropped);
    QCOMPARE(check.invalid_lines, invalid);
}

void RemoteContentCheckTest::refusedBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("block_list");
    QTest::addColumn<QString>("reason");

    const QByteArray good = lines_of("0.0.0.0 ads%.example", 5);
    QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html>\n<html><head><title>404</title></head>\n") << true
                               << "Refused: the server sent an HTML page, not a hosts list";
    QTest::newRow("HTML after a comment, any case")
        << QByteArray("# generated\n\n  <HTML lang=en>\n") + good << false << "an HTML page";
    QTest::newRow("page that starts with its body") << QByteArray("<body>\n") + good << true << "an HTML page";
    QTest::newRow("mostly markup") << QByteArray("<?xml version=\"1.0\"?>\n<list>\n<item>0.0.0.0 a</item>\n</list>\n")
                                   << true << "Refused: the server sent markup (HTML or XML), not a hosts list";
    QTest::newRow("NUL byte") << good + QByteArray("\0\x01\x02", 3) << true
                              << "Refused: the server sent binary data, not a hosts list";
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                          "0\0.\0",
                                          6)
                            << true << "UTF-16";
    QTest::newRow("mostly invalid lines")
        << QByteArray("0.0.0.0 a.example\nplease log in\nsession expired\n") << true
        << "Refused: 2 of 3 lines are not hosts lines (\"address name...\"), the first at line 2";
    QTest::newRow("one invalid line in a short list")
        << QByteArray("# team\n10.0.0.1 api.test\n10.0.0.2 web.test\n10.0.0.3\n") << false
        << "1 of 3 lines is not a hosts line";
    QTest::newRow("control bytes everywhere")
        << lines_of("0.0.0.0 \x1b[31mads%.example", 5) << true << "are not hosts lines";
    QTest::newRow("empty body") << QByteArray() << true << "Refused: the list holds no hosts lines";
    QTest::newRow("comments only") << QByteArray("# nothing today\n\n") << true << "no hosts lines";
    QTest::newRow("only redirects in block-list mode")
        << QByteArray("10.0.0.1 api.test\n10.0.0.2 web.test\n") << true << "no line of the list has a blocking address";
}

void RemoteContentCheckTest::refusedBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, block_list);
    QFETCH(QString, reason);

    const ContentCheck check = check_remote_content(bytes(body), block_list);
    QVERIFY(!check.accepted);
    QVERIFY(check.content.empty());
    QVERIFY2(QString::fromStdString(check.reason).contains(reason), check.reason.c_str());
    QVERIFY(QString::fromStdString(check.reason).startsWith("Refused: "));
    QVERIFY(check.reason.find('\n') == std::string::npos);
}

// A list can never end the managed block early, add lines to the base text, or hold a line that a
// profile's disable marker would bring back into force.
void RemoteContentCheckTest::forgedMarkersNeverReachTheManagedBlock_data()
{
    QTest::addColumn<QByteArray>("hostile");
    QTest::addColumn<bool>("block_list");

    QTest::newRow("end marker") << QByteArray(END_MARKER.data(), END_MARKER.size()) + "\n1.2.3.4 bank.example" << true;
    QTest::newRow("indented end marker") << "  " + QByteArray(END_MARKER.data(), END_MARKER.size()) + "  " << true;
    QTest::newRow("begin marker") << QByteArray(BEGIN_MARKER.data(), BEGIN_MARKER.size()) << true;
    QTest::newRow("notice") << QByteArray(MANAGED_BLOCK_NOTICE.data(), MANAGED_BLOCK_NOTICE.size()) << true;
    QTest::newRow("profile header") << QByteArray("# [Profile: Dev]") << false;
    QTest::newRow("disable marker in block-list mode") << QByteArray("# [DisabledBy:Dev] 1.2.3.4 bank.example") << true;
    QTest::newRow("disable marker, block list off") << QByteArray("# [DisabledBy:Dev] 1.2.3.4 bank.example") << false;
    QTest::newRow("indented disable marker") << QByteArray("\t# [DisabledBy:Dev] 0.0.0.0 x.example") << true;
}

void RemoteContentCheckTest::forgedMarkersNeverReachTheManagedBlock()
{
    QFETCH(QByteArray, hostile);
    QFETCH(bool, block_list);

    const QByteArray body = lines_of("0.0.0.0 ads%.example", 20) + hostile + "\n0.0.0.0 last.example\n";
    const ContentCheck check = check_remote_content(bytes(body), block_list);
    QVERIFY2(check.accepted, check.reason.c_str());
    QCOMPARE(check.marker_lines, 1);
    QCOMPARE(QByteArray::fromStdString(check.content), lines_of("0.0.0.0 ads%.example", 20) + "0.0.0.0 last.example\n");

    Profile list = make_profile("Ads", check.content);
    set_profile_checked(list, true);
    const std::string base = "127.0.0.1 localhost\n";
    const std::string composed = compose_hosts_text(base, {list, make_profile("Dev", "")});
    QCOMPARE(base_from_editor_text(composed), base);
    QCOMPARE(remove_markers(check.content, "Dev"), check.content);
}

void RemoteContentCheckTest::outcomeCarriesValidatorsAndSaysWhatWasDropped()
{
    const QByteArray body = lines_of("0.0.0.0 ads%.example", 12) + "1.2.3.4 bank.example\nnot a line\n" +
                            QByteArray(END_MARKER.data(), END_MARKER.size()) + "\n";
    const FetchOutcome outcome = checked_fetch_outcome(bytes(body), true, "\"v2\"", "Tue, 15 Dec 2026 10:00:00 GMT");
    QCOMPARE(outcome.kind, FetchOutcome::Kind::Updated);
    QCOMPARE(outcome.etag, std::string("\"v2\""));
    QCOMPARE(outcome.last_modified, std::string("Tue, 15 Dec 2026 10:00:00 GMT"));
    QCOMPARE(outcome.line_count, 12);
    QCOMPARE(outcome.dropped_lines, 1);
    QCOMPARE(QString::fromStdString(outcome.message),
             QString("Updated: 12 host lines, 1 line with an address other than 0.0.0.0, 127.0.0.1, :: or ::1 "
                     "dropped, 1 line that is not a hosts line dropped, 1 line posing as Corvane's markers dropped"));

    const FetchOutcome refused = checked_fetch_outcome("<html>", true, "\"v3\"", "");
    QCOMPARE(refused.kind, FetchOutcome::Kind::Refused);
    QVERIFY(refused.content.empty());
    QVERIFY(refused.etag.empty());
}

// The resolver never matches "dot.test." in a hosts file against a lookup of dot.test: such a line
// would block nothing.
void RemoteContentCheckTest::namesWithATrailingDotAreKeptWithoutIt()
{
    const QByteArray body = "0.0.0.0 dot.test.\t# blocked.\n"
                            "0.0.0.0 a.example.  b.example.. c.example\n"
                            "1.2.3.4 away.example.\n"
                            "0.0.0.0 plain.example\n";
    const FetchOutcome outcome = checked_fetch_outcome(bytes(body), true, "", "");
    QCOMPARE(outcome.kind, FetchOutcome::Kind::Updated);
    QCOMPARE(
        QByteArray::fromStdString(outcome.content),
        QByteArray("0.0.0.0 dot.test\t# blocked.\n0.0.0.0 a.example  b.example c.example\n0.0.0.0 plain.example\n"));
    QCOMPARE(QString::fromStdString(outcome.message),
             QString("Updated: 3 host lines, 1 line with an address other than 0.0.0.0, 127.0.0.1, :: or ::1 "
                     "dropped, the trailing dot dropped from 3 names"));

    // A "name" of dots alone names nothing: the line is not a hosts line.
    const ContentCheck dots = check_remote_content(bytes(lines_of("0.0.0.0 ads%.example", 10) + "0.0.0.0 .\n"), true);
    QVERIFY2(dots.accepted, dots.reason.c_str());
    QCOMPARE(dots.invalid_lines, 1);
    QCOMPARE(dots.trailing_dot_names, 0);
}

QTEST_APPLESS_MAIN(RemoteContentCheckTest)
#include "core_remote_content_check_test.moc"
