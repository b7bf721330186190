// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Remote profiles in the window: New Remote Profile, the read-only text with its bar, Make local, and
// refreshes (saved, synced when enabled, refusals kept out, the interval honoured, conflicts noted).
#include "tests/ui/remote_test_support.h"

#include "core/remote/remote_content_check.h"
#include "core/remote/remote_profile.h"
#include "core/store/profile_store.h"
#include "tests/support/scripted_http_server.h"
#include "ui/editor_tools.h"
#include "ui/find_bar.h"
#include "ui/profile_item.h"
#include "ui/remote_bar.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

Q_DECLARE_METATYPE(corvane::ui::RemoteProfileRequest)

namespace {

constexpr std::int64_t NOW = 1'800'000'000;
const QString URL = QStringLiteral("https://lists.example/hosts");

RemoteSource fetched_source(std::int64_t at, RefreshInterval every = RefreshInterval::Daily)
{
    RemoteSource source;
    source.url = URL.toStdString();
    source.every = every;
    source.etag = "\"v1\"";
    source.last_attempt = at;
    source.last_success = at;
    source.last_result = "Updated: 1 lines";
    return source;
}

// The record as the store file holds it now.
Profile stored(const AppFixture& fixture, const std::string& id)
{
    ProfileStore store(fixture.store_path.toStdString());
    for (const Profile& profile : store.load().profiles)
        if (profile_id(profile) == id)
            return profile;
    return {};
}

const Profile& held(AppFixture& fixture, const std::string& id)
{
    static const Profile none;
    const Profile* profile = fixture.app().state().find_profile(id);
    return profile != nullptr ? *profile : none;
}

template <typename T>
T* widget(AppFixture& fixture, const char* name)
{
    return fixture.root().findChild<T*>(QString::fromLatin1(name));
}

QString bar_text(AppFixture& fixture, const char* label)
{
    return widget<QLabel>(fixture, label)->text();
}

bool bar_shown(AppFixture& fixture)
{
    return widget<QWidget>(fixture, "remote_bar")->isVisible();
}

void click(AppFixture& fixture, const char* button)
{
    QTest::mouseClick(widget<QPushButton>(fixture, button), Qt::LeftButton);
}

QTimer* refresh_timer(AppFixture& fixture)
{
    return fixture.app().findChild<QTimer*>(QStringLiteral("remote_refresh_timer"));
}

}  // namespace

class RemoteProfilesTest final : public QObject {
    Q_OBJECT

private slots:
    void create_remote_profile();
    void refused_entries_are_asked_again_data();
    void refused_entries_are_asked_again();
    void remote_profile_is_read_only_with_its_bar();
    void bar_says_each_count_once_in_one_style_data();
    void bar_says_each_count_once_in_one_style();
    void remote_marker_is_readable();
    void make_local_gives_an_ordinary_profile();
    void refresh_saves_and_syncs_only_enabled_data();
    void refresh_saves_and_syncs_only_enabled();
    void refusal_keeps_the_last_good_list_data();
    void refusal_keeps_the_last_good_list();
    void refresh_goes_on_the_store_record_as_it_is_now();
    void refresh_waits_for_an_open_dialog();
    void refreshes_follow_the_interval();
    void refresh_notes_new_conflicts_without_asking_data();
    void refresh_notes_new_conflicts_without_asking();
    void network_fetcher_against_a_local_server();
};

void RemoteProfilesTest::create_remote_profile()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_store(store_json({{"id-dev", "Dev", "10.0.0.2 api.test\n", true}}));
    fixture.start();

    auto* action = fixture.app().findChild<QAction*>(QStringLiteral("action_new_remote_profile"));
    QVERIFY(action != nullptr);
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+N")));

    fixture.dialogs.answer_remote_profile(
        RemoteProfileRequest{QStringLiteral("  Ads "), QStringLiteral(" ") + URL, RefreshInterval::Hourly, true});
    click(fixture, "new_remote_profile_button");

    // The form starts daily, as a block list.
    QCOMPARE(fixture.dialogs.remote_initial.size(), std::size_t(1));
    QCOMPARE(fixture.dialogs.remote_initial[0], RemoteProfileRequest{});
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(2));
    const std::string id(profile_id(fixture.app().state().profiles.back()));
    RemoteSource expected;
    expected.url = URL.toStdString();
    expected.every = RefreshInterval::Hourly;
    QCOMPARE(remote_source(stored(fixture, id)), std::optional<RemoteSource>(expected));
    QCOMPARE(std::string(profile_name(stored(fixture, id))), std::string("Ads"));
    QVERIFY(!profile_checked(stored(fixture, id)));

    // Selected, read-only, and its first fetch on the way.
    QVERIFY(fixture.app().is_current(id));
    QVERIFY(fixture.text()->isReadOnly());
    QVERIFY(bar_shown(fixture));
    QVERIFY(bar_text(fixture, "remote_result_label").contains(QStringLiteral("Refreshing…")));
    QCOMPARE(script.requests.size(), std::size_t(1));
    QCOMPARE(script.requests[0].source.url, URL.toStdString());
    QVERIFY(fixture.row(1)->findChild<QLabel*>(QStringLiteral("remote_marker")) != nullptr);

    script.fetcher->answer(QString::fromStdString(id), updated("0.0.0.0 ads.example\n", 1));
    QTRY_COMPARE(fixture.text()->toPlainText(), QStringLiteral("0.0.0.0 ads.example\n"));
    QCOMPARE(std::string(profile_content(stored(fixture, id))), std::string("0.0.0.0 ads.example\n"));
    QCOMPARE(remote_source(stored(fixture, id))->last_success, NOW);
    QVERIFY(fixture.status()->text().startsWith(QStringLiteral("Updated remote profile Ads: 1 line")));
    QVERIFY(!bar_text(fixture, "remote_result_label").contains(QStringLiteral("Refreshing…")));
    // Not enabled: the hosts file has nothing to do with it yet.
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
    QVERIFY2(fixture.dialogs.unexpected.isEmpty(), qPrintable(fixture.dialogs.unexpected.join(", ")));
}

void RemoteProfilesTest::refused_entries_are_asked_again_data()
{
    QTest::addColumn<RemoteProfileRequest>("refused");
    QTest::addColumn<QString>("warning_title");
    QTest::addColumn<QString>("warning_part");
    const auto request = [](const char* name, const char* url) {
        return RemoteProfileRequest{QString::fromUtf8(name), QString::fromUtf8(url), RefreshInterval::Weekly, false};
    };
    QTest::addRow("ftp address") << request("Ads", "ftp://lists.example/hosts") << "Invalid address"
                                 << "not ftp";
    QTest::addRow("no scheme") << request("Ads", "lists.example/hosts") << "Invalid address"
                               << "https://";
    QTest::addRow("script address") << request("Ads", "javascript:alert(1)") << "Invalid address"
                                    << "https://";
    QTest::addRow("no server") << request("Ads", "https:///hosts") << "Invalid address"
                               << "no host";
    QTest::addRow("password") << request("Ads", "https://me:secret@lists.example/hosts") << "Invalid address"
                              << "password";
    QTest::addRow("no address") << request("Ads", "  ") << "Invalid address"
                                << "empty";
    QTest::addRow("blank name") << request(" \t", "https://lists.example/hosts") << "New Remote Profile"
                                << "name";
    QTest::addRow("name with a line feed")
        << request("Ads\nBank", "https://lists.example/hosts") << "Invalid profile name"
        << "line breaks";
}

void RemoteProfilesTest::refused_entries_are_asked_again()
{
    QFETCH(RemoteProfileRequest, refused);
    QFETCH(QString, warning_title);
    QFETCH(QString, warning_part);
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_store(store_json({{"id-dev", "Dev", "10.0.0.2 api.test\n", false}}));
    fixture.start();
    const QByteArray store_before = fixture.store_bytes();

    // Refused, then cancelled: the form came back with every entry as typed, and nothing changed.
    fixture.dialogs.answer_remote_profile(refused);
    fixture.dialogs.answer_remote_profile(std::nullopt);
    fixture.activate();
    QTest::keyClick(&fixture.root(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(fixture.dialogs.warnings.size(), std::size_t(1));
    QCOMPARE(fixture.dialogs.warnings[0].title, warning_title);
    QVERIFY2(fixture.dialogs.warnings[0].message.contains(warning_part),
             qPrintable(fixture.dialogs.warnings[0].message));
    QCOMPARE(fixture.dialogs.remote_initial.size(), std::size_t(2));
    QCOMPARE(fixture.dialogs.remote_initial[1], refused);
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(1));
    QCOMPARE(fixture.store_bytes(), store_before);
    QVERIFY(script.requests.empty());
    QVERIFY2(fixture.dialogs.unexpected.isEmpty(), qPrintable(fixture.dialogs.unexpected.join(", ")));
}

void RemoteProfilesTest::remote_profile_is_read_only_with_its_bar()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    RemoteSource source = fetched_source(NOW - 60);
    source.dropped_lines = 3;
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "0.0.0.0 a.test\n", false, source}},
                                          {{"id-dev", "Dev", "10.0.0.2 api.test\n", false}}));
    fixture.start();
    QVERIFY(script.requests.empty());  // fetched a minute ago, daily

    auto* marker = fixture.row(0)->findChild<QLabel*>(QStringLiteral("remote_marker"));
    QVERIFY(marker != nullptr);
    QVERIFY(marker->toolTip().contains(URL));
    QVERIFY(fixture.row(1)->findChild<QLabel*>(QStringLiteral("remote_marker")) == nullptr);
    // A reader hears which row is remote.
    QCOMPARE(QAccessible::queryAccessibleInterface(fixture.row(0))->text(QAccessible::Description),
             QStringLiteral("remote"));
    QCOMPARE(QAccessible::queryAccessibleInterface(fixture.row(1))->text(QAccessible::Description), QString());

    fixture.click_label(0);
    QVERIFY(fixture.text()->isReadOnly());
    QVERIFY(bar_shown(fixture));
    const QString head = bar_text(fixture, "remote_source_label");
    QVERIFY2(head.contains(URL) && head.contains(QStringLiteral("refreshed daily")) &&
                 head.contains(QStringLiteral("block list")),
             qPrintable(head));
    const QString result = bar_text(fixture, "remote_result_label");
    QVERIFY2(result.contains(QStringLiteral("Last refresh %1: Updated: 1 lines").arg(refresh_time_text(NOW - 60))),
             qPrintable(result));
    QVERIFY2(result.contains(QStringLiteral("3 lines dropped by the block-list rule")), qPrintable(result));

    // Typing and replacing change nothing and schedule no save.
    fixture.type(QStringLiteral("x"));
    FindBar* find = fixture.app().tools().find_bar();
    find->open_replace();
    QVERIFY(!find->replace_field()->isVisible());
    find->find_field()->setText(QStringLiteral("a.test"));
    find->replace_field()->setText(QStringLiteral("bank.test"));
    find->replace_all();
    find->replace_current();
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("0.0.0.0 a.test\n"));
    QVERIFY(!fixture.app().save_pending());
    find->close_bar();

    // An ordinary profile is as editable as ever, without the bar.
    fixture.click_label(1);
    QVERIFY(!fixture.text()->isReadOnly());
    QVERIFY(!bar_shown(fixture));
    fixture.type(QStringLiteral("x"));
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("10.0.0.2 api.test\nx"));
    QVERIFY(fixture.app().save_pending());
}

void RemoteProfilesTest::bar_says_each_count_once_in_one_style_data()
{
    QTest::addColumn<QString>("last_result");
    QTest::addColumn<qint64>("dropped");
    QTest::addColumn<QString>("said");  // the bar's second line after "Last refresh <time>: "

    ContentCheck check;
    check.line_count = 200'000;
    check.dropped_lines = 1'234;
    check.invalid_lines = 12'000;
    check.trailing_dot_names = 1'500;
    QTest::addRow("a download's report counts its dropped lines: said once, grouped")
        << QString::fromStdString(describe_update(check)) << qint64(1'234)
        << "Updated: 200,000 host lines, 1,234 lines with an address other than 0.0.0.0, 127.0.0.1, :: or ::1 "
           "dropped, 12,000 lines that are not a hosts line dropped, the trailing dot dropped from 1,500 names";
    QTest::addRow("an unchanged list: the bar recalls what its download dropped")
        << "Unchanged" << qint64(25'000) << "Unchanged · 25,000 lines dropped by the block-list rule";
    QTest::addRow("a failure keeps the numbers of its address and time as written")
        << "Failed: HTTP 503 from https://lists.test:8080/2026/ads.txt at 1010" << qint64(1)
        << "Failed: HTTP 503 from https://lists.test:8080/2026/ads.txt at 1010 · 1 line dropped by the block-list rule "
           "· the last good download, of %1, is kept";
}

// One report per refresh, each count in it once, and every count grouped the way the window's other
// counts are ("200,000"), whatever wrote the report.
void RemoteProfilesTest::bar_says_each_count_once_in_one_style()
{
    QFETCH(QString, last_result);
    QFETCH(qint64, dropped);
    QFETCH(QString, said);
    RemoteSource source = fetched_source(NOW - 60);
    source.last_result = last_result.toStdString();
    source.dropped_lines = dropped;
    if (last_result.startsWith(QLatin1String("Failed"))) {
        source.failures = 1;
        source.last_success = NOW - 3600;
    }

    RemoteBar bar;
    bar.show_source(source, false, QString());
    const QString shown = bar.findChild<QLabel*>(QStringLiteral("remote_result_label"))->text();

    QCOMPARE(shown, QStringLiteral("Last refresh %1: ").arg(refresh_time_text(NOW - 60)) +
                        (said.contains(QLatin1String("%1")) ? said.arg(refresh_time_text(NOW - 3600)) : said));
    QCOMPARE(shown.count(grouped_number(dropped) + QStringLiteral(" line")), 1);
    QCOMPARE(grouped_number(1'234'567), QStringLiteral("1,234,567"));
    QCOMPARE(line_count_text(200'000), QStringLiteral("200,000 lines"));
}

namespace {

// The contrast of two colours as the accessibility guidelines define it, from 1 to 21.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

}  // namespace

// The ⇣ on a remote profile's row and in its bar: larger than the text beside it, bold, light enough on
// the dark theme to read at a glance, and named for a screen reader.
void RemoteProfilesTest::remote_marker_is_readable()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_store(
        remote_store_json({{"id-ads", "Ads", "0.0.0.0 a.test\n", false, fetched_source(NOW - 60)}}, {}));
    fixture.start();
    fixture.click_label(0);
    QVERIFY(bar_shown(fixture));
    // The rows are built again on a switch; the new ones show, and the old ones go, once the loop turns.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    struct Seen {
        QLabel* marker;
        QWidget* beside;
        QColor background;
    };
    const std::vector<Seen> markers{{fixture.row(0)->findChild<QLabel*>(QStringLiteral("remote_marker")),
                                     fixture.row(0)->lbl(), QColor(QString::fromLatin1(theme::SELECTED_BACKGROUND))},
                                    {widget<QLabel>(fixture, "remote_bar_marker"),
                                     widget<QLabel>(fixture, "remote_source_label"),
                                     QColor(QString::fromLatin1(theme::HOVER_BACKGROUND))}};
    for (const Seen& seen : markers) {
        QVERIFY(seen.marker != nullptr);
        QVERIFY2(seen.marker->isVisible(), qPrintable(seen.marker->objectName()));
        QCOMPARE(seen.marker->text(), QStringLiteral("⇣"));
        seen.marker->ensurePolished();
        QVERIFY(seen.marker->font().bold());
        QVERIFY(QFontInfo(seen.marker->font()).pixelSize() > QFontInfo(seen.beside->font()).pixelSize());
        const QColor ink = seen.marker->palette().color(QPalette::WindowText);
        QVERIFY2(contrast(ink, seen.background) >= 7.0, qPrintable(ink.name()));
        QCOMPARE(QAccessible::queryAccessibleInterface(seen.marker)->text(QAccessible::Name),
                 QStringLiteral("Remote profile"));
    }
}

void RemoteProfilesTest::make_local_gives_an_ordinary_profile()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "0.0.0.0 a.test\n", true, fetched_source(NOW - 60)}}));
    fixture.start();
    fixture.click_label(0);

    click(fixture, "remote_make_local_button");
    QVERIFY(!is_remote(held(fixture, "id-ads")));
    const Profile record = stored(fixture, "id-ads");
    QVERIFY(!record.contains("remote"));
    QCOMPARE(std::string(profile_content(record)), std::string("0.0.0.0 a.test\n"));
    QVERIFY(profile_checked(record));
    QVERIFY(!fixture.text()->isReadOnly());
    QVERIFY(!bar_shown(fixture));
    QVERIFY(fixture.row(0)->findChild<QLabel*>(QStringLiteral("remote_marker")) == nullptr);

    // Edited and saved like any other; a week later nothing fetches it.
    fixture.type(QStringLiteral("# mine"));
    QTRY_COMPARE(std::string(profile_content(stored(fixture, "id-ads"))), std::string("0.0.0.0 a.test\n# mine"));
    now = NOW + 7 * 24 * 3600;
    refresh_timer(fixture)->start(0);
    QTest::qWait(50);
    QVERIFY(script.requests.empty());
}

void RemoteProfilesTest::refresh_saves_and_syncs_only_enabled_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addRow("enabled") << true;
    QTest::addRow("disabled") << false;
}

void RemoteProfilesTest::refresh_saves_and_syncs_only_enabled()
{
    QFETCH(bool, enabled);
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "0.0.0.0 old.test\n", enabled, fetched_source(NOW - 60)}},
                                          {{"id-dev", "Dev", "10.0.0.2 api.test\n", false}}));
    fixture.start();
    fixture.click_label(0);

    now = NOW + 5;
    script.answers.push_back(updated("0.0.0.0 new.test\n0.0.0.0 more.test\n", 2, 1));
    click(fixture, "remote_refresh_button");

    QTRY_COMPARE(std::string(profile_content(stored(fixture, "id-ads"))),
                 std::string("0.0.0.0 new.test\n0.0.0.0 more.test\n"));
    const std::optional<RemoteSource> source = remote_source(stored(fixture, "id-ads"));
    QCOMPARE(source->last_success, NOW + 5);
    QCOMPARE(source->etag, std::string("\"v2\""));
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("0.0.0.0 new.test\n0.0.0.0 more.test\n"));
    const QString said = QStringLiteral("Updated remote profile Ads: 2 lines (1 line dropped by the block-list rule)");
    if (enabled) {
        QTRY_VERIFY(!fixture.helper.messages().isEmpty());
        QVERIFY(fixture.helper.messages().last().contains("0.0.0.0 new.test\n0.0.0.0 more.test\n"));
        QTRY_VERIFY2(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")),
                     qPrintable(fixture.status()->text()));
        QVERIFY2(fixture.status()->text().endsWith(QStringLiteral(" — ") + said), qPrintable(fixture.status()->text()));
    } else {
        fixture.helper.settle();
        QVERIFY(fixture.helper.messages().isEmpty());
        QCOMPARE(fixture.status()->text(), said);
    }
}

void RemoteProfilesTest::refusal_keeps_the_last_good_list_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addRow("refused") << int(FetchOutcome::Kind::Refused)
                             << QStringLiteral("Refused: the download is an HTML page, not a hosts list");
    QTest::addRow("failed") << int(FetchOutcome::Kind::Failed) << QStringLiteral("Failed: no answer within 30 seconds");
}

void RemoteProfilesTest::refusal_keeps_the_last_good_list()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "0.0.0.0 old.test\n", true, fetched_source(NOW - 60)}}));
    fixture.start();
    fixture.click_label(0);

    FetchOutcome outcome = refused(message.toStdString());
    outcome.kind = FetchOutcome::Kind(kind);
    script.answers.push_back(outcome);
    now = NOW + 5;
    click(fixture, "remote_refresh_button");

    QTRY_COMPARE(remote_source(stored(fixture, "id-ads"))->failures, 1);
    const Profile record = stored(fixture, "id-ads");
    QCOMPARE(std::string(profile_content(record)), std::string("0.0.0.0 old.test\n"));
    QCOMPARE(remote_source(record)->last_result, message.toStdString());
    QCOMPARE(remote_source(record)->last_success, NOW - 60);
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("0.0.0.0 old.test\n"));
    const QString result = bar_text(fixture, "remote_result_label");
    QVERIFY2(
        result.contains(message) &&
            result.contains(QStringLiteral("the last good download, of %1, is kept").arg(refresh_time_text(NOW - 60))),
        qPrintable(result));
    QCOMPARE(fixture.status()->text(), QStringLiteral("Remote profile Ads kept its last good list: ") + message);
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
}

void RemoteProfilesTest::refresh_goes_on_the_store_record_as_it_is_now()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "0.0.0.0 old.test\n", false, fetched_source(NOW - 60)}}));
    fixture.start();
    fixture.click_label(0);
    click(fixture, "remote_refresh_button");
    QCOMPARE(script.requests.size(), std::size_t(1));

    // While the list is on its way, another program renames the profile, sets it weekly and adds one.
    RemoteSource weekly = fetched_source(NOW - 60, RefreshInterval::Weekly);
    fixture.write_store(remote_store_json({{"id-ads", "Ads (team)", "0.0.0.0 old.test\n", false, weekly}},
                                          {{"id-new", "New", "10.0.0.9 new.test\n", false}}));
    script.fetcher->answer(QStringLiteral("id-ads"), updated("0.0.0.0 fresh.test\n", 1));

    QTRY_COMPARE(std::string(profile_content(stored(fixture, "id-ads"))), std::string("0.0.0.0 fresh.test\n"));
    const Profile record = stored(fixture, "id-ads");
    QCOMPARE(std::string(profile_name(record)), std::string("Ads (team)"));
    QCOMPARE(remote_source(record)->every, RefreshInterval::Weekly);
    QCOMPARE(remote_source(record)->last_success, NOW);
    QCOMPARE(std::string(profile_name(stored(fixture, "id-new"))), std::string("New"));
    QCOMPARE(fixture.app().state().profiles.size(), std::size_t(2));
}

void RemoteProfilesTest::refresh_waits_for_an_open_dialog()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "0.0.0.0 old.test\n", true, fetched_source(NOW - 60)}}));
    fixture.start();
    fixture.click_label(0);
    click(fixture, "remote_refresh_button");

    // A command's question holds a row's place in the list: the list must not change under it.
    QDialog question(&fixture.root());
    bool unchanged_while_open = false;
    QTimer::singleShot(0, &question, [&] {
        script.fetcher->answer(QStringLiteral("id-ads"), updated("0.0.0.0 new.test\n", 1));
        QTest::qWait(300);
        unchanged_while_open = profile_content(held(fixture, "id-ads")) == "0.0.0.0 old.test\n";
        question.accept();
    });
    question.exec();
    QVERIFY(unchanged_while_open);
    QTRY_COMPARE(std::string(profile_content(stored(fixture, "id-ads"))), std::string("0.0.0.0 new.test\n"));
    QTRY_VERIFY(!fixture.helper.messages().isEmpty());
}

void RemoteProfilesTest::refreshes_follow_the_interval()
{
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    RemoteSource never;
    never.url = "https://lists.example/never";
    never.every = RefreshInterval::Hourly;
    RemoteSource off = never;
    off.url = "https://lists.example/off";
    off.every = RefreshInterval::Off;
    fixture.write_store(remote_store_json({
        {"id-due", "Due", "", false, never},
        {"id-later", "Later", "0.0.0.0 a.test\n", false, fetched_source(NOW - 3600 + 30, RefreshInterval::Hourly)},
        {"id-off", "Off", "", false, off},
    }));
    script.answers.push_back(unchanged());
    fixture.start();

    // At start only the overdue one; then the timer waits for the next due time.
    QTRY_COMPARE(script.requests.size(), std::size_t(1));
    QCOMPARE(script.requests[0].profile_id, QStringLiteral("id-due"));
    QTimer* timer = refresh_timer(fixture);
    QTRY_VERIFY(timer->isActive() && timer->interval() == 30'000);

    // Fired early (the clock has not moved): nothing is fetched, and it waits again.
    timer->start(0);
    QTRY_VERIFY(timer->isActive() && timer->interval() == 30'000);
    QCOMPARE(script.requests.size(), std::size_t(1));

    now = NOW + 30;
    script.answers.push_back(unchanged());
    timer->start(0);
    QTRY_COMPARE(script.requests.size(), std::size_t(2));
    QCOMPARE(script.requests[1].profile_id, QStringLiteral("id-later"));
    QTRY_COMPARE(remote_source(held(fixture, "id-later"))->last_success, NOW + 30);
    // Both are an hour away now: the timer never sleeps that long at once, and looks at the clock again.
    QTRY_VERIFY(timer->isActive() && timer->interval() == 600'000);
    timer->start(0);
    QTRY_VERIFY(timer->isActive());
    QCOMPARE(script.requests.size(), std::size_t(2));

    now = NOW + 3600;
    timer->start(0);
    QTRY_COMPARE(script.requests.size(), std::size_t(3));
    QCOMPARE(script.requests[2].profile_id, QStringLiteral("id-due"));
    script.fetcher->answer(QStringLiteral("id-due"), unchanged());
    QTRY_COMPARE(remote_source(held(fixture, "id-due"))->last_success, NOW + 3600);
    // The one set to Off is fetched only through its Refresh button.
    for (const FetchScript::Request& request : script.requests)
        QVERIFY(request.profile_id != QStringLiteral("id-off"));
}

void RemoteProfilesTest::refresh_notes_new_conflicts_without_asking_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("noted");  // empty: no note
    QTest::addRow("new names") << QStringLiteral("0.0.0.0 ads.test\n")
                               << QStringLiteral("0.0.0.0 ads.test\n0.0.0.0 api.test\n0.0.0.0 web.test\n")
                               << QStringList{QStringLiteral("Local Hosts"), QStringLiteral("Prod"),
                                              QStringLiteral("api.test"), QStringLiteral("web.test")};
    QTest::addRow("known names only") << QStringLiteral("0.0.0.0 api.test\n")
                                      << QStringLiteral("0.0.0.0 more.test\n0.0.0.0 api.test\n") << QStringList{};
}

void RemoteProfilesTest::refresh_notes_new_conflicts_without_asking()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, noted);
    FetchScript script;
    std::int64_t now = NOW;
    AppFixture fixture;
    use_fake_remote(fixture, script, now);
    fixture.write_hosts("127.0.0.1 localhost\n10.0.0.1 api.test\n");
    fixture.write_store(remote_store_json({{"id-ads", "Ads", before, true, fetched_source(NOW - 60)}},
                                          {{"id-prod", "Prod", "10.0.0.3 web.test\n", true}}));
    fixture.start();
    fixture.click_label(0);

    script.answers.push_back(updated(after.toStdString(), 3));
    click(fixture, "remote_refresh_button");

    QTRY_VERIFY(!fixture.helper.messages().isEmpty());
    // Nothing asked, nothing switched off: the lines stand as they were, the new ones in the block.
    QVERIFY(fixture.dialogs.asked.empty());
    const QByteArray written = fixture.helper.messages().last();
    QVERIFY(written.startsWith("127.0.0.1 localhost\n10.0.0.1 api.test\n"));
    QVERIFY(written.contains("\n10.0.0.3 web.test\n"));
    QVERIFY(written.contains(after.toUtf8()));
    QTRY_VERIFY(fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at ")));
    auto* note = widget<QLabel>(fixture, "remote_note_label");
    if (noted.isEmpty()) {
        QVERIFY(note->isHidden());
        QVERIFY(!fixture.status()->text().contains(QStringLiteral("conflicts")));
        return;
    }
    QVERIFY(note->isVisible());
    for (const QString& part : noted) {
        QVERIFY2(note->text().contains(part), qPrintable(note->text()));
        QVERIFY2(fixture.status()->text().contains(part), qPrintable(fixture.status()->text()));
    }
    QVERIFY(!note->text().contains(QStringLiteral("ads.test")));

    // Switched off, the profile has no conflicts left to speak of.
    fixture.click_check_box(0);
    QVERIFY(note->isHidden());
    QVERIFY(bar_shown(fixture));
}

void RemoteProfilesTest::network_fetcher_against_a_local_server()
{
    using corvane::test::ScriptedHttpServer;
    using corvane::test::ScriptedResponse;
    constexpr int WAIT_MS = 20'000;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    ScriptedResponse list;
    list.body = "0.0.0.0 ads.example\n10.1.1.1 bank.example\n0.0.0.0 tracker.example\n";
    list.etag = "\"v1\"";
    server.set_response("/list", list);

    // The shipped fetcher and clock.
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    RemoteSource source;
    source.url = server.url(QStringLiteral("/list")).toStdString();
    fixture.write_store(remote_store_json({{"id-ads", "Ads", "", true, source}}));
    fixture.start();
    const auto content = [&fixture] {
        return QString::fromStdString(std::string(profile_content(held(fixture, "id-ads"))));
    };
    const auto failures = [&fixture] { return remote_source(held(fixture, "id-ads"))->failures; };

    // Never fetched: fetched at start, the line that redirects a name dropped, and written.
    QTRY_VERIFY_WITH_TIMEOUT(content().contains(QStringLiteral("0.0.0.0 tracker.example")), WAIT_MS);
    QVERIFY(!content().contains(QStringLiteral("bank.example")));
    QCOMPARE(remote_source(stored(fixture, "id-ads"))->dropped_lines, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.helper.messages().isEmpty() &&
                                 fixture.helper.messages().last().contains("0.0.0.0 tracker.example"),
                             WAIT_MS);
    QVERIFY(!fixture.helper.messages().last().contains("bank.example"));
    const qsizetype synced = fixture.helper.messages().size();
    const QString first_content = content();

    // Unchanged: asked with the validator, answered 304, nothing written.
    fixture.click_label(0);
    click(fixture, "remote_refresh_button");
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), qsizetype(2), WAIT_MS);
    QCOMPARE(server.requests().last().headers.value("if-none-match"), QByteArray("\"v1\""));
    QTRY_VERIFY_WITH_TIMEOUT(widget<QPushButton>(fixture, "remote_refresh_button")->isEnabled(), WAIT_MS);
    QCOMPARE(content(), first_content);
    QCOMPARE(failures(), 0);

    // An HTML page is refused and the last good list kept.
    ScriptedResponse page;
    page.body = "<!DOCTYPE html><html><body>Service unavailable</body></html>\n";
    page.headers = {{"Content-Type", "text/html"}};
    server.set_response("/list", page);
    click(fixture, "remote_refresh_button");
    QTRY_COMPARE_WITH_TIMEOUT(failures(), 1, WAIT_MS);
    QCOMPARE(content(), first_content);
    QVERIFY(fixture.status()->text().startsWith(QStringLiteral("Remote profile Ads kept its last good list: ")));

    // A changed list replaces it and is written.
    list.body = "0.0.0.0 new.example\n";
    list.etag = "\"v2\"";
    server.set_response("/list", list);
    click(fixture, "remote_refresh_button");
    QTRY_COMPARE_WITH_TIMEOUT(content(), QStringLiteral("0.0.0.0 new.example\n"), WAIT_MS);
    QCOMPARE(failures(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.helper.messages().size() > synced &&
                                 fixture.helper.messages().last().contains("0.0.0.0 new.example"),
                             WAIT_MS);
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("0.0.0.0 new.example\n"));

    // A list that breaks off inside its chunked framing is a failure, said as such; the last good list stays.
    ScriptedResponse broken;
    broken.body = "0.0.0.0 half.example\n";
    broken.chunked = true;
    broken.chunked_end = "zz\r\n0.0.0.0 late.example\n";
    server.set_response("/list", broken);
    click(fixture, "remote_refresh_button");
    QTRY_COMPARE_WITH_TIMEOUT(failures(), 1, WAIT_MS);
    QCOMPARE(content(), QStringLiteral("0.0.0.0 new.example\n"));
    auto* result = widget<QLabel>(fixture, "remote_result_label");
    QTRY_VERIFY2_WITH_TIMEOUT(
        result->text().contains(QStringLiteral("Failed: the download was cut short by a malformed chunk size")),
        qPrintable(result->text()), WAIT_MS);

    // A name written with a trailing dot is kept without it, and the bar counts it.
    list.body = "0.0.0.0 dot.test.\n";
    list.etag = "\"v3\"";
    server.set_response("/list", list);
    click(fixture, "remote_refresh_button");
    QTRY_COMPARE_WITH_TIMEOUT(content(), QStringLiteral("0.0.0.0 dot.test\n"), WAIT_MS);
    QTRY_VERIFY2_WITH_TIMEOUT(result->text().contains(QStringLiteral("the trailing dot dropped from 1 name")),
                              qPrintable(result->text()), WAIT_MS);
}

QTEST_MAIN(RemoteProfilesTest)
#include "tst_remote_profiles.moc"
