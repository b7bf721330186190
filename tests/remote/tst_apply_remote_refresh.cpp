// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Applying a downloaded list to a remote profile, as the window and corvanectl both do: what is
// applied, what changed, and which new conflicts the refresh brought.

#include "commands/apply_remote_refresh.h"
#include "core/remote/remote_profile.h"

#include <QtTest>

using namespace corvane;
using commands::AppliedRefresh;

namespace {

constexpr std::int64_t T0 = 1'800'000'000;
constexpr const char* URL = "https://lists.example/ads.txt";

FetchOutcome updated(std::string content)
{
    FetchOutcome outcome;
    outcome.kind = FetchOutcome::Kind::Updated;
    outcome.content = std::move(content);
    outcome.url = URL;
    outcome.message = "2 lines";
    return outcome;
}

// Local Hosts maps a.example; the remote profile "Ads" comes from URL.
AppState state_with_remote(bool enabled, std::string content = "10.0.0.1 old.example\n")
{
    AppState state;
    state.base_system_hosts = "127.0.0.1 localhost\n10.0.0.9 a.example\n";
    RemoteSource source;
    source.url = URL;
    Profile profile = make_remote_profile("Ads", source);
    set_profile_content(profile, std::move(content));
    set_profile_checked(profile, enabled);
    state.profiles.push_back(std::move(profile));
    return state;
}

std::string first_id(const AppState& state)
{
    return std::string(profile_id(state.profiles.front()));
}

}  // namespace

class ApplyRemoteRefreshTest : public QObject {
    Q_OBJECT

private slots:
    void profile_changed_meanwhile_is_left_alone()
    {
        // Deleted, made local, or given another address while the download ran.
        AppState state = state_with_remote(true);
        const std::string id = first_id(state);
        QCOMPARE(commands::apply_remote_refresh(state, "no-such-id", URL, updated("1.1.1.1 x\n"), T0).fate,
                 AppliedRefresh::Fate::Gone);

        const std::string before = std::string(profile_content(state.profiles.front()));
        const AppliedRefresh other =
            commands::apply_remote_refresh(state, id, "https://other.example/", updated("1.1.1.1 x\n"), T0);
        QCOMPARE(other.fate, AppliedRefresh::Fate::OtherAddress);
        QVERIFY(!other.needs_sync());
        QCOMPARE(std::string(profile_content(state.profiles.front())), before);

        make_local(state.profiles.front());
        const AppliedRefresh local = commands::apply_remote_refresh(state, id, URL, updated("1.1.1.1 x\n"), T0);
        QCOMPARE(local.fate, AppliedRefresh::Fate::NotRemote);
        QCOMPARE(local.profile_name, std::string("Ads"));
        QCOMPARE(std::string(profile_content(state.profiles.front())), before);
    }

    void sync_only_when_an_enabled_text_changed_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("needs_sync");
        QTest::newRow("enabled, new list") << true << int(FetchOutcome::Kind::Updated) << true << true;
        QTest::newRow("disabled, new list") << false << int(FetchOutcome::Kind::Updated) << true << false;
        QTest::newRow("enabled, same list") << true << int(FetchOutcome::Kind::Unchanged) << false << false;
        QTest::newRow("enabled, failed") << true << int(FetchOutcome::Kind::Failed) << false << false;
        QTest::newRow("enabled, refused") << true << int(FetchOutcome::Kind::Refused) << false << false;
    }

    void sync_only_when_an_enabled_text_changed()
    {
        QFETCH(bool, enabled);
        QFETCH(int, kind);
        QFETCH(bool, changed);
        QFETCH(bool, needs_sync);
        AppState state = state_with_remote(enabled);
        FetchOutcome outcome = updated("10.0.0.2 new.example\n");
        outcome.kind = FetchOutcome::Kind(kind);
        const AppliedRefresh applied = commands::apply_remote_refresh(state, first_id(state), URL, outcome, T0);
        QCOMPARE(applied.fate, AppliedRefresh::Fate::Applied);
        QCOMPARE(applied.changed, changed);
        QCOMPARE(applied.needs_sync(), needs_sync);
        QCOMPARE(applied.cause(), std::string("Refreshed Ads"));
        QCOMPARE(commands::download_succeeded(outcome), kind <= int(FetchOutcome::Kind::Unchanged));
        if (changed)
            QCOMPARE(std::string(profile_content(state.profiles.front())), std::string("10.0.0.2 new.example\n"));
    }

    void new_conflicts_are_counted_and_named()
    {
        AppState state = state_with_remote(true);
        const AppliedRefresh applied =
            commands::apply_remote_refresh(state, first_id(state), URL, updated("10.0.0.3 a.example\n"), T0);
        QVERIFY(applied.needs_sync());
        QCOMPARE(applied.conflicts_before.lines, std::size_t(0));
        QCOMPARE(applied.conflicts_after.lines, std::size_t(1));
        QCOMPARE(applied.conflicts_after.names.count("a.example"), std::size_t(1));
        // Both front ends' words for it.
        QCOMPARE(commands::more_conflicts_line(applied.conflicts_before.lines, applied.conflicts_after.lines),
                 std::string("  it now maps names that 1 more line in force map too\n"));
        QCOMPARE(commands::more_conflicts_line(2, 4),
                 std::string("  it now maps names that 2 more lines in force map too\n"));
        QCOMPARE(commands::more_conflicts_line(3, 3), std::string());
        const QString note = commands::new_conflicts_note(QStringLiteral("Ads"), applied.conflicts_before.names,
                                                          applied.conflicts_after.names);
        QCOMPARE(note, QStringLiteral("The refresh of Ads brought new conflicts with Local Hosts (a.example); nothing "
                                      "was switched off. Switch Ads off and on again to settle them."));
        QVERIFY(commands::new_conflicts_note(QStringLiteral("Ads"), applied.conflicts_after.names,
                                             applied.conflicts_after.names)
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(ApplyRemoteRefreshTest)
#include "tst_apply_remote_refresh.moc"
