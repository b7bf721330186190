// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/group_name.h"
#include "commands/hosts_sync.h"
#include "commands/profile_actions.h"
#include "core/hosts/profile_switch.h"

#include <QTemporaryDir>
#include <QtTest>

#include <string>

using namespace corvane;

namespace {

Profile profile(std::string name, std::string content, bool on)
{
    Profile p = make_profile(std::move(name), std::move(content));
    set_profile_checked(p, on);
    return p;
}

// Answers at once and keeps what it was given; fails when told to.
class RecordingTransport final : public commands::SyncTransport {
public:
    Status prepare() override { return prepare_result; }
    Status send(std::string_view text) override
    {
        sent.emplace_back(text);
        return send_result;
    }
    Status prepare_result = Status{};
    Status send_result = Status{};
    std::vector<std::string> sent;
};

}  // namespace

class ProfileActionsTest : public QObject {
    Q_OBJECT

private slots:
    // A marker that stands inside a longer profile name's marker is that profile's: renaming the
    // shorter name leaves it, wherever it stands in the line.
    void rename_leaves_a_marker_inside_a_longer_names_marker_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("nested inside the longer marker") << "# [DisabledBy:x # [DisabledBy:a] 1.1.1.1 h"
                                                         << "# [DisabledBy:x # [DisabledBy:a] 1.1.1.1 h";
        QTest::newRow("at the start of the longer marker") << "# [DisabledBy:a] b] 1.1.1.1 h"
                                                           << "# [DisabledBy:a] b] 1.1.1.1 h";
        QTest::newRow("its own marker") << "# [DisabledBy:a] 1.1.1.1 h"
                                        << "# [DisabledBy:z] 1.1.1.1 h";
    }
    void rename_leaves_a_marker_inside_a_longer_names_marker()
    {
        QFETCH(QString, line);
        QFETCH(QString, renamed);
        AppState state;
        state.base_system_hosts = line.toStdString() + "\n";
        state.profiles = {profile("a", "", false), profile("x # [DisabledBy:a", "", false), profile("a] b", "", false),
                          profile("P", line.toStdString(), false)};
        const commands::ActionOutcome outcome = commands::rename_profile(state, 0, "z");
        QCOMPARE(QString::fromStdString(state.base_system_hosts), renamed + "\n");
        QCOMPARE(QString::fromStdString(std::string(profile_content(state.profiles[3]))), renamed);
        QCOMPARE(profile_name(state.profiles[0]), std::string_view("z"));
        QCOMPARE(outcome.cause, std::string("Renamed a to z"));
    }

    void delete_keeps_or_removes_an_enabled_profiles_lines_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("keep_lines");
        QTest::addColumn<QString>("base");
        QTest::newRow("on, lines kept") << true << true
                                        << "1.1.1.1 a\n\n# Preserved from deleted profile: Dev\n2.2.2.2 b\n";
        QTest::newRow("on, lines removed") << true << false << "1.1.1.1 a\n";
        // An off profile has no markers in force to give back.
        QTest::newRow("off") << false << true << "# [DisabledBy:Dev] 1.1.1.1 a\n";
    }
    void delete_keeps_or_removes_an_enabled_profiles_lines()
    {
        QFETCH(bool, on);
        QFETCH(bool, keep_lines);
        QFETCH(QString, base);
        AppState state;
        state.base_system_hosts = "# [DisabledBy:Dev] 1.1.1.1 a\n";
        state.profiles = {profile("Dev", "2.2.2.2 b\n", on), profile("Other", "", false)};
        const commands::ActionOutcome outcome = commands::delete_profile(state, 0, keep_lines);
        QCOMPARE(QString::fromStdString(state.base_system_hosts), base);
        QCOMPARE(state.profiles.size(), std::size_t(1));
        QCOMPARE(outcome.reaches_hosts, on);
        QCOMPARE(outcome.cause, std::string("Deleted Dev"));
    }

    void switch_on_returns_the_question_and_switches_off_what_was_accepted()
    {
        AppState state;
        state.base_system_hosts = "1.1.1.1 a\n";
        state.profiles = {profile("Dev", "2.2.2.2 a\n", false)};
        const EnableConflicts conflicts = commands::switch_on_conflicts(state, 0);
        QCOMPARE(commands::switched_off_lines(conflicts), std::size_t(1));
        QVERIFY(!profile_checked(state.profiles[0]));  // asking changes nothing
        const commands::ActionOutcome on = commands::switch_on(state, 0, conflicts);
        QCOMPARE(state.base_system_hosts, std::string("# [DisabledBy:Dev] 1.1.1.1 a\n"));
        QCOMPARE(on.cause, std::string("Enabled Dev"));
        const commands::ActionOutcome off = commands::switch_off(state, 0);
        QCOMPARE(state.base_system_hosts, std::string("1.1.1.1 a\n"));
        QCOMPARE(off.cause, std::string("Disabled Dev"));
    }

    void switch_all_off_gives_back_every_profiles_lines()
    {
        AppState state;
        state.base_system_hosts = "1.1.1.1 a\n3.3.3.3 c\n";
        state.profiles = {profile("Dev", "2.2.2.2 a\n", false), profile("Off", "4.4.4.4 c\n", false),
                          profile("Ci", "5.5.5.5 c\n", false)};
        commands::switch_on(state, 0, commands::switch_on_conflicts(state, 0));
        commands::switch_on(state, 2, commands::switch_on_conflicts(state, 2));
        QVERIFY(state.base_system_hosts != "1.1.1.1 a\n3.3.3.3 c\n");
        const commands::ActionOutcome all_off = commands::switch_all_off(state);
        QVERIFY(all_off.reaches_hosts);
        QCOMPARE(state.base_system_hosts, std::string("1.1.1.1 a\n3.3.3.3 c\n"));
        for (const Profile& p : state.profiles)
            QVERIFY(!profile_checked(p));
        QVERIFY(!commands::switch_all_off(state).reaches_hosts);  // nothing was on: nothing to write
    }

    // Switching a profile of a group on switches the group's other profile off in the same change; the
    // question is about the state the switch leaves, so the outgoing profile's lines are not in it.
    void switching_on_in_a_group_switches_the_rest_of_the_group_off()
    {
        AppState state;
        state.base_system_hosts = "1.1.1.1 api\n";
        state.profiles = {profile("Local", "127.0.0.1 api\n", false), profile("Staging", "10.0.0.2 api\n", false),
                          profile("Other", "", true)};
        set_profile_group(state.profiles[0], "Servers");
        set_profile_group(state.profiles[1], "Servers");
        commands::switch_on(state, 0, commands::switch_on_conflicts(state, 0));
        QCOMPARE(state.base_system_hosts, std::string("# [DisabledBy:Local] 1.1.1.1 api\n"));

        const EnableConflicts asked = commands::switch_on_conflicts(state, 1);
        QCOMPARE(asked.profiles.size(), std::size_t(0));  // Local's line is not asked about
        QCOMPARE(asked.base.size(), std::size_t(1));      // the base line Local gives back is
        const commands::ActionOutcome on = commands::switch_on(state, 1, asked);
        QCOMPARE(on.cause, std::string("Switched Servers to Staging"));
        QVERIFY(!profile_checked(state.profiles[0]));
        QVERIFY(profile_checked(state.profiles[1]));
        QVERIFY(profile_checked(state.profiles[2]));  // not of the group
        QCOMPARE(state.base_system_hosts, std::string("# [DisabledBy:Staging] 1.1.1.1 api\n"));

        commands::switch_off(state, 1);  // the group is left empty
        QVERIFY(!profile_checked(state.profiles[0]) && !profile_checked(state.profiles[1]));
    }

    // A group's name is trimmed, and refused with a message when it is empty, too long, holds a line
    // break or another control character, or is not UTF-8.
    void group_names_are_checked_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("kept");  // empty: refused
        QTest::addColumn<QString>("refusal");
        const QByteArray longest = QString(qsizetype(commands::GROUP_NAME_MAX_CHARACTERS), QChar(0x00E9)).toUtf8();
        QTest::newRow("trimmed") << QByteArray(" \t Servers \u3000") << "Servers"
                                 << "";
        QTest::newRow("blank") << QByteArray("  ") << ""
                               << "the group name is empty";
        QTest::newRow("empty") << QByteArray() << ""
                               << "the group name is empty";
        QTest::newRow("line feed") << QByteArray("Ser\nvers") << ""
                                   << "control character";
        QTest::newRow("tab inside") << QByteArray("Ser\tvers") << ""
                                    << "control character";
        QTest::newRow("line separator") << QString("a\u2028b").toUtf8() << ""
                                        << "control character";
        QTest::newRow("not UTF-8") << QByteArray("Serv\xff") << ""
                                   << "not valid UTF-8";
        // The limit counts characters, not bytes: 64 two-byte characters pass, one more does not.
        QTest::newRow("at the limit") << longest << QString::fromUtf8(longest) << "";
        QTest::newRow("over the limit") << longest + "x"
                                        << ""
                                        << "longer than 64 characters";
    }
    void group_names_are_checked()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QString, kept);
        QFETCH(QString, refusal);
        AppState state;
        state.profiles = {profile("Staging", "", false)};
        const Profile before = state.profiles[0];
        const Result<commands::ActionOutcome> set = commands::set_group(state, 0, typed.toStdString());
        if (kept.isEmpty()) {
            QVERIFY(!set);
            QVERIFY2(QString::fromStdString(set.error()).contains(refusal), set.error().c_str());
            QCOMPARE(state.profiles[0], before);  // nothing changed
            return;
        }
        QVERIFY2(set.has_value(), error_text(set).c_str());
        QCOMPARE(QString::fromStdString(std::string(profile_group(state.profiles[0]))), kept);
        QVERIFY(!set->reaches_hosts);
    }

    // Setting a group switches nothing, even when the group then has two profiles on; taking the
    // profile out gives back the record it had; the groups are listed once each, in store order.
    void setting_and_clearing_a_group_switches_nothing()
    {
        AppState state;
        state.base_system_hosts = "1.1.1.1 api\n";
        state.profiles = {profile("Local", "127.0.0.1 api\n", true), profile("Staging", "10.0.0.2 api\n", true),
                          profile("Ci", "", false)};
        state.profiles[1]["note"] = "kept in place";
        const AppState before = state;
        QVERIFY(commands::set_group(state, 1, "Servers").has_value());
        QVERIFY(commands::set_group(state, 2, "Office").has_value());
        const Result<commands::ActionOutcome> second = commands::set_group(state, 0, "Servers");
        QVERIFY(second.has_value());
        QCOMPARE(second->cause, std::string("Put Local in Servers"));
        QVERIFY(profile_checked(state.profiles[0]) && profile_checked(state.profiles[1]));
        QCOMPARE(state.compose(), before.compose());
        QCOMPARE(commands::group_names(state), (std::vector<std::string>{"Servers", "Office"}));

        for (std::size_t i = 0; i < state.profiles.size(); ++i)
            QVERIFY(!commands::clear_group(state, i).reaches_hosts);
        QCOMPARE(state.profiles, before.profiles);  // the member is gone, the others where they were
        QVERIFY(commands::group_names(state).empty());
    }

    // A group with two profiles on (a hand-edited store, or a group set on a second enabled profile)
    // is mended by the next switch-on in it, of either of them or of a third; the question is about
    // the state the switch leaves.
    void switching_on_in_a_group_with_two_on_leaves_one_data()
    {
        QTest::addColumn<int>("switched");
        QTest::newRow("a third, off") << 2;
        QTest::newRow("one of the two, on already") << 0;
    }
    void switching_on_in_a_group_with_two_on_leaves_one()
    {
        QFETCH(int, switched);
        const auto index = std::size_t(switched);
        AppState state;
        state.base_system_hosts = "1.1.1.1 api\n";
        state.profiles = {profile("Local", "127.0.0.1 api\n", false), profile("Staging", "10.0.0.2 web\n", false),
                          profile("Prod", "10.0.0.3 api\n", false)};
        for (Profile& p : state.profiles)
            set_profile_group(p, "Servers");
        commands::switch_on(state, 0, commands::switch_on_conflicts(state, 0));
        set_profile_checked(state.profiles[1], true);  // as a hand-edited store holds it
        AppState expected = state;
        disable_profile(expected, 0);
        disable_profile(expected, 1);
        enable_profile(expected, index, expected.enable_conflicts(index));

        const EnableConflicts asked = commands::switch_on_conflicts(state, index);
        QCOMPARE(asked.base.size(), std::size_t(1));  // the base line Local gives back meets api
        const commands::ActionOutcome on = commands::switch_on(state, index, asked);
        QCOMPARE(on.cause, "Switched Servers to " + std::string(profile_name(state.profiles[index])));
        for (std::size_t i = 0; i < state.profiles.size(); ++i)
            QCOMPARE(profile_checked(state.profiles[i]), i == index);
        QCOMPARE(state.compose(), expected.compose());
        QCOMPARE(state.base_system_hosts,
                 "# [DisabledBy:" + std::string(profile_name(state.profiles[index])) + "] 1.1.1.1 api\n");
    }

    // A copy stays in its source's group, off; imported records bring their group, and --replace takes
    // the file's group (or its lack of one) without switching anything.
    void duplicate_and_import_carry_the_group()
    {
        AppState state;
        state.profiles = {profile("Local", "", true), profile("Staging", "", false)};
        set_profile_group(state.profiles[0], "Servers");
        commands::duplicate_profile(state, 0, "Local 2");
        QCOMPARE(profile_group(state.profiles[2]), std::string_view("Servers"));
        QVERIFY(!profile_checked(state.profiles[2]));

        Profile from_file = profile("Prod", "", true);
        set_profile_group(from_file, "Servers");
        Profile local_again = state.profiles[0];  // the same id, now without a group
        set_profile_group(local_again, {});
        Profile staging_again = state.profiles[1];
        set_profile_group(staging_again, "Servers");
        const commands::ImportOutcome imported =
            commands::import_profiles(state, {from_file, local_again, staging_again}, true);
        QCOMPARE(imported.added, std::size_t(1));
        QCOMPARE(profile_group(state.profiles[3]), std::string_view("Servers"));
        QVERIFY(!profile_checked(state.profiles[3]));  // comes in off, as every new record
        QVERIFY(!state.profiles[0].contains("group"));
        QCOMPARE(profile_group(state.profiles[1]), std::string_view("Servers"));
        QVERIFY(profile_checked(state.profiles[0]) && !profile_checked(state.profiles[1]));
    }

    void create_and_duplicate_add_an_off_profile()
    {
        AppState state;
        state.profiles = {profile("Dev", "2.2.2.2 a\n", true)};
        const commands::ActionOutcome created = commands::create_profile(state, "New");
        const commands::ActionOutcome copied = commands::duplicate_profile(state, 0, "Dev (Copy)");
        QCOMPARE(state.profiles.size(), std::size_t(3));
        QCOMPARE(profile_content(state.profiles[1]), commands::NEW_PROFILE_CONTENT);
        QCOMPARE(profile_id(state.profiles[1]), std::string_view(created.added_id));
        QCOMPARE(profile_content(state.profiles[2]), std::string_view("2.2.2.2 a\n"));
        QCOMPARE(profile_id(state.profiles[2]), std::string_view(copied.added_id));
        QVERIFY(!profile_checked(state.profiles[2]));
        QVERIFY(!created.reaches_hosts && !copied.reaches_hosts);
    }

    // Compose → keep the original → send → record, with the front end's cause when the action gave
    // none; nothing is recorded when the text did not reach the file, and a failed preparation sends
    // nothing.
    void sync_keeps_the_original_once_and_records_what_was_written()
    {
        QTemporaryDir dir;
        const std::string hosts = dir.filePath("hosts").toStdString();
        {
            QFile file(QString::fromStdString(hosts));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("127.0.0.1 localhost\n");
        }
        std::vector<std::string> warnings;
        commands::HostsSync sync(dir.path().toStdString(), hosts, "Front end",
                                 [&](commands::HostsSync::Step, const std::string& why) { warnings.push_back(why); });
        RecordingTransport transport;
        QVERIFY(sync.sync_now("1.1.1.1 a\n", "Enabled Dev", transport).has_value());
        QVERIFY(sync.sync_now("2.2.2.2 b\n", {}, transport).has_value());
        transport.send_result = failure("refused");
        QCOMPARE(sync.sync_now("3.3.3.3 c\n", {}, transport).error(), std::string("refused"));
        transport.prepare_result = failure("no helper");
        QCOMPARE(sync.sync_now("4.4.4.4 d\n", {}, transport).error(), std::string("no helper"));
        QCOMPARE(transport.sent.size(), std::size_t(3));

        std::vector<history::HistoryEntry> entries;
        QVERIFY(sync.history().list(entries).has_value());
        std::vector<std::string> causes;
        for (const history::HistoryEntry& entry : entries)
            causes.push_back(entry.cause);
        QCOMPARE(causes, (std::vector<std::string>{"Front end", "Enabled Dev", std::string(history::ORIGINAL_CAUSE)}));
        QVERIFY(warnings.empty());
    }
};

QTEST_GUILESS_MAIN(ProfileActionsTest)
#include "tst_profile_actions.moc"
