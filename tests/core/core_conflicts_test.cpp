// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/app_state.h"
#include "core/hosts/conflicts.h"
#include "core/hosts/marker_renames.h"

#include "core/text/text.h"

#include <QtTest>

#include <random>
#include <set>

#include <string>

using namespace corvane;

namespace {

// Sets only the flag and writes no markers into other texts. The conflict search counts the
// profile as in force, but nothing has been switched off for it; enable() below does both.
Profile enabled_profile(std::string name, std::string content)
{
    Profile p = make_profile(std::move(name), std::move(content));
    set_profile_checked(p, true);
    return p;
}

// Copies each name into its own string. A caller may pass a temporary line that is gone before it
// reads the result, and views into that line would then dangle.
std::vector<std::string> names_of(std::string_view line)
{
    std::vector<std::string> names;
    for (std::string_view name : extract_hostnames(line))
        names.emplace_back(name);
    return names;
}

// Takes the names as the conflict holds them, neither sorted nor made unique, so a comparison also
// checks their order and that each is there once.
std::vector<std::string> names_of(const Conflict conflict)
{
    std::vector<std::string> names;
    for (std::string_view name : conflict.names())
        names.emplace_back(name);
    return names;
}

// The enable and disable commands on the app state, as the check box runs them.
void enable(AppState& state, std::size_t index)
{
    // The name is copied because profile_name gives a view, and the next call rewrites texts in
    // the same state.
    const std::string name(profile_name(state.profiles[index]));
    // The search runs on the texts as they stand before any marker is written. Its result keeps
    // its own copy of the lines, so applying it may rewrite the texts it was made from.
    state.apply_disable_markers(name, state.enable_conflicts(index));
    set_profile_checked(state.profiles[index], true);
}

void disable(AppState& state, std::size_t index)
{
    // Markers are found by the profile's name, so the name must still be the one they were written
    // with; after a rename, rename_markers has to run before this.
    state.cleanup_markers(std::string(profile_name(state.profiles[index])));
    set_profile_checked(state.profiles[index], false);
}

// The two lines share no host name, so a profile that holds a.test meets only LINE_A and one that
// holds b.test meets only LINE_B.
const std::string LINE_A = "127.0.0.1 a.test";
const std::string LINE_B = "127.0.0.2 b.test";

// Profiles "first" and "second" switch off one line each, of the base and of a third profile.
AppState two_profiles(const std::string& first, const std::string& second)
{
    AppState state;
    state.base_system_hosts = LINE_A + "\n" + LINE_B + "\n";
    // The first two start off, so that enable() writes their markers. "Mine" is on from the start,
    // since the search passes over profiles that are off. Its content has no final line feed while
    // the base has one, so both endings are covered.
    state.profiles = {make_profile(first, "10.0.0.1 a.test"), make_profile(second, "10.0.0.2 b.test"),
                      enabled_profile("Mine", LINE_A + "\n" + LINE_B)};
    return state;
}

// Switching one profile off never touches the lines that the other switched off, in either order,
// and switching both off gives every line back.
void check_names_keep_apart(const std::string& first, const std::string& second)
{
    // Both orders matter when one name's marker begins with the other's: the name that could take
    // too much is switched off first in one pass and second in the other.
    for (const bool first_off_first : {true, false}) {
        AppState state = two_profiles(first, second);
        const std::string original_base = state.base_system_hosts;
        const std::string original_mine(profile_content(state.profiles[2]));
        enable(state, 0);
        // The first profile is on by now and is searched too, but its only name is a.test, so this
        // marks LINE_B in the base and in "Mine" and nothing else.
        enable(state, 1);
        // The expected text is built with disable_marker and not from the raw name, because a line
        // break in a name is written as a blank in the marker.
        const std::string marked_a = disable_marker(first) + LINE_A;
        const std::string marked_b = disable_marker(second) + LINE_B;
        QCOMPARE(state.base_system_hosts, marked_a + "\n" + marked_b + "\n");
        QCOMPARE(profile_content(state.profiles[2]), std::string_view(marked_a + "\n" + marked_b));

        const std::size_t off = first_off_first ? 0 : 1;
        disable(state, off);
        // With the first profile off, LINE_A stands bare again and LINE_B keeps the second's
        // marker; in the other pass it is the reverse.
        const std::string half = first_off_first ? LINE_A + "\n" + marked_b : marked_a + "\n" + LINE_B;
        QCOMPARE(state.base_system_hosts, half + "\n");
        QCOMPARE(profile_content(state.profiles[2]), std::string_view(half));

        // A rename of the profile still on moves only its own markers.
        const std::size_t on = 1 - off;
        const std::string new_name = "renamed";
        // The markers move while the record still has its old name, then the record follows. If a
        // marker were missed here, the disable under the new name would not find it and its line
        // would stay switched off, which the last two comparisons would show.
        state.rename_markers(std::string(profile_name(state.profiles[on])), new_name);
        set_profile_name(state.profiles[on], new_name);
        disable(state, on);
        QCOMPARE(state.base_system_hosts, original_base);
        QCOMPARE(profile_content(state.profiles[2]), std::string_view(original_mine));
    }
}

}  // namespace

// Qt Test calls a slot once for each row that the slot of the same name ending in _data adds, and
// QFETCH reads that row's columns by name. Each test builds its own texts and states, so none
// depends on another having run.
class ConflictsTest final : public QObject {
    Q_OBJECT

private slots:
    void host_names_of_a_line_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("address and names") << QByteArray("10.0.0.1 a.test b.test") << QStringList{"a.test", "b.test"};
        // Reading a line keeps repeats; making names unique is left to the conflict search. Text
        // behind the # gives no names.
        QTest::addRow("repeat and comment")
            << QByteArray("1.1.1.1 a.test a.test # b.test") << QStringList{"a.test", "a.test"};
        QTest::addRow("comment glued to a name") << QByteArray("1.1.1.1 a.test#b.test") << QStringList{"a.test"};
        QTest::addRow("address only") << QByteArray("1.1.1.1") << QStringList{};
        QTest::addRow("empty") << QByteArray("") << QStringList{};
        QTest::addRow("comment line") << QByteArray("# 1.1.1.1 a.test") << QStringList{};
        // U+3000 and U+00A0 part names as blanks do, but U+200B does not count as a blank and
        // comes out as a name of its own. The literal is broken before b.test because b is a hex
        // digit and would be read as part of the \xa0 escape.
        QTest::addRow("tabs and unicode blanks") << QByteArray("\t1.1.1.1\t a.test\xe3\x80\x80\xc2\xa0"
                                                               "b.test \xe2\x80\x8b")
                                                 << QStringList{"a.test", "b.test", "\u200b"};
    }

    void host_names_of_a_line()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, names);
        QStringList got;
        for (const std::string& name : names_of(line.toStdString()))
            got << QString::fromStdString(name);
        QCOMPARE(got, names);
    }

    void conflicts_name_shared_hosts_once()
    {
        const std::vector<std::string_view> lines = {
            "127.0.0.1 localhost",
            "1.1.1.1 a.test a.test # b.test",
            "2.2.2.2 API.test",
            "# [DisabledBy:Other] 3.3.3.3 a.test",
            "  # [DisabledBy:Other] 3.3.3.3 b.test",
            "4.4.4.4 x.test b.test a.test",
        };
        const Conflicts conflicts = get_conflicts("9.9.9.9 a.test b.test\n9.9.9.9 api.test", lines);
        QCOMPARE(conflicts.size(), std::size_t(2));
        QCOMPARE(conflicts[0].index(), std::size_t(1));
        QCOMPARE(conflicts[0].line(), lines[1]);
        QCOMPARE(names_of(conflicts[0]), std::vector<std::string>{"a.test"});
        QCOMPARE(conflicts[1].index(), std::size_t(5));
        QCOMPARE(names_of(conflicts[1]), (std::vector<std::string>{"b.test", "a.test"}));

        // Neither a comment nor an address without names brings a host name, so there is nothing
        // to share.
        QVERIFY(get_conflicts("# only a comment\n9.9.9.9\n", lines).empty());
    }

    // Which side's names are tabled depends on the texts' sizes (a long comment makes the new text
    // the larger); both must find the same.
    void long_lists_match_the_plain_rule_data()
    {
        QTest::addColumn<int>("comment_lines");
        QTest::newRow("the new text shorter than the lines in force") << 0;
        QTest::newRow("the new text far longer") << 4'000;
    }
    // The search works in batches; a long mixed list checks it against the plain rule line by line.
    void long_lists_match_the_plain_rule()
    {
        QFETCH(int, comment_lines);
        std::string content;
        // The names to look for are host-0, host-3 and so on up to host-147, each with .test, and
        // alias-0 to alias-6.
        for (int i = 0; i < 150; i += 3)
            content += "10.0.0.1 host-" + std::to_string(i) + ".test alias-" + std::to_string(i % 7) + "\n";
        for (int i = 0; i < comment_lines; ++i)
            content += "# a long note about host-" + std::to_string(i) + ".test\n";
        std::string existing;
        for (int i = 0; i < 400; ++i) {
            // Five kinds of line take turns: two hosts, a switched-off line, an alias written
            // twice, a host after a wide blank with another in a comment, and an empty line.
            switch (i % 5) {
            case 0:
                existing += "1.1.1.1 host-" + std::to_string(i) + ".test host-" + std::to_string(i + 3) + ".test";
                break;
            case 1:
                existing += "# [DisabledBy:X] 1.1.1.1 host-" + std::to_string(i) + ".test";
                break;
            case 2:
                existing += "1.1.1.1 other-" + std::to_string(i) + " alias-" + std::to_string(i % 11) + " alias-" +
                            std::to_string(i % 11);
                break;
            case 3:
                existing += "\t1.1.1.1\xe3\x80\x80host-" + std::to_string(i) + ".test # host-0.test";
                break;
            default:
                existing += "";
            }
            existing += "\n";
        }
        // The lines are views into existing, so that string must stay unchanged until the last
        // comparison.
        const std::vector<std::string_view> lines = split_lines(existing);

        // The plain rule, written out with no batches or tables: collect every name of the new
        // text, skip lines that are switched off, and keep each shared name once in the order of
        // its line.
        std::set<std::string_view> wanted;
        for (std::string_view line : split_lines(content)) {
            for (std::string_view name : extract_hostnames(line))
                wanted.insert(name);
        }
        std::vector<std::pair<std::size_t, std::vector<std::string>>> expected;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (std::string_view(trim(lines[i])).rfind("# [DisabledBy:", 0) == 0)
                continue;
            std::vector<std::string> shared;
            for (std::string_view name : extract_hostnames(lines[i])) {
                if (wanted.count(name) != 0 && std::find(shared.begin(), shared.end(), name) == shared.end())
                    shared.emplace_back(name);
            }
            if (!shared.empty())
                expected.emplace_back(i, shared);
        }

        std::vector<std::pair<std::size_t, std::vector<std::string>>> got;
        for (const Conflict conflict : get_conflicts(content, lines)) {
            // The line handed back must be the one its index points to, since the comparison at
            // the end looks only at indexes and names.
            QCOMPARE(conflict.line(), lines[conflict.index()]);
            got.emplace_back(conflict.index(), names_of(conflict));
        }
        // Guards against a test that passes because both sides are nearly empty. The lists give 71
        // lines: 10 with two hosts, 51 with an alias from 0 to 6, and 10 with a host after the
        // wide blank.
        QVERIFY(expected.size() > 50);
        QCOMPARE(got, expected);
    }

    // The question dialog may stay open while a save replaces the texts that were searched.
    void results_outlive_the_searched_text()
    {
        std::string existing = "1.1.1.1 a.test\n\t2.2.2.2 x.test b.test a.test # c.test\n3.3.3.3 c.test";
        Conflicts conflicts = get_conflicts("9.9.9.9 a.test b.test c.test", split_lines(existing));
        // Overwrites the characters in place, as the size stays the same, so a result that still
        // pointed into the searched text would now read # signs.
        existing.assign(existing.size(), '#');
        existing = "replaced";
        // The results are read only after the move, so the lines and names must also hold when
        // their owner changes.
        const Conflicts moved = std::move(conflicts);
        QCOMPARE(moved.size(), std::size_t(3));
        QCOMPARE(moved[1].index(), std::size_t(1));
        QCOMPARE(moved[1].line(), std::string_view("\t2.2.2.2 x.test b.test a.test # c.test"));
        // x.test is not in the new text and c.test stands behind the #, so two of the four names
        // on the line remain.
        QCOMPARE(names_of(moved[1]), (std::vector<std::string>{"b.test", "a.test"}));
        QCOMPARE(moved[2].line(), std::string_view("3.3.3.3 c.test"));
        QCOMPARE(names_of(moved[2]), std::vector<std::string>{"c.test"});
    }

    // Results of a few megabytes live in their own mappings; every line must still come back whole.
    void a_block_list_against_itself_conflicts_on_every_line()
    {
        std::string list;
        for (int n = 0; n < 100'000; ++n)
            list += "0.0.0.0 ad-" + std::to_string(n) + ".tracker.example.com\n";
        // The text is both the new one and the one in force, so each line meets itself. Every name
        // is used once, which makes exactly one shared name per line; the address they all have in
        // common does not count.
        const std::vector<std::string_view> lines = split_lines(list);
        const Conflicts conflicts = get_conflicts(list, lines);
        QCOMPARE(conflicts.size(), lines.size() - 1);  // all but the empty line after the last feed
        std::size_t checked = 0;
        for (const Conflict conflict : conflicts) {
            if (conflict.line() != lines[checked] || conflict.index() != checked || conflict.names().size() != 1 ||
                conflict.names()[0] != lines[checked].substr(8))
                QFAIL(qPrintable(QString("conflict %1 differs").arg(checked)));
            ++checked;
        }
        // The loop checks only what it visits; this makes sure that it visited as many conflicts
        // as size() promises.
        QCOMPARE(checked, conflicts.size());
    }

    void enabling_searches_base_and_other_enabled_profiles_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("a short profile") << QString();
        // The 100 notes add 700 bytes and no host names, so the new text becomes the larger side
        // while the expected conflicts stay the same.
        QTest::newRow("a profile far longer than the lines in force") << QString("\n# note").repeated(100);
    }
    void enabling_searches_base_and_other_enabled_profiles()
    {
        QFETCH(QString, note);
        AppState state;
        state.base_system_hosts = "127.0.0.1 localhost\n10.0.0.1 api.test\n";
        // "New" is already on here, yet its own api.test line must not be reported against itself.
        // "Off" has the same name but is not in force, so it is not searched.
        state.profiles = {enabled_profile("New", "10.0.0.2 api.test web.test" + note.toStdString()),
                          make_profile("Off", "10.0.0.3 api.test"),
                          enabled_profile("On", "# first\n10.0.0.4 web.test")};
        const EnableConflicts conflicts = state.enable_conflicts(0);
        QCOMPARE(conflicts.base.size(), std::size_t(1));
        QCOMPARE(conflicts.base[0].index(), std::size_t(1));
        QCOMPARE(conflicts.profiles.size(), std::size_t(1));
        QCOMPARE(conflicts.profiles[0].profile_index, std::size_t(2));
        QCOMPARE(conflicts.profiles[0].conflicts[0].index(), std::size_t(1));

        // The base comes first as "Local Hosts", then the other profiles by name, each entry with
        // its line and the names it shares.
        QCOMPARE(conflict_report(conflicts, state.profiles),
                 std::string("发生冲突！新配置中的域名已存在于当前生效的 Hosts 中：\n\n"
                             "Local Hosts: 10.0.0.1 api.test (Domain: api.test)\n"
                             "Profile [On]: 10.0.0.4 web.test (Domain: web.test)\n\n"
                             "请选择操作：\n\n点击 [是] 覆盖并自动注释原有冲突条目\n点击 [否] 取消勾选并返回修改"));

        state.apply_disable_markers("New", conflicts);
        QCOMPARE(state.base_system_hosts, std::string("127.0.0.1 localhost\n# [DisabledBy:New] 10.0.0.1 api.test\n"));
        QCOMPARE(profile_content(state.profiles[2]), std::string_view("# first\n# [DisabledBy:New] 10.0.0.4 web.test"));
        QCOMPARE(profile_content(state.profiles[1]), std::string_view("10.0.0.3 api.test"));
        // Lines that carry a marker are no longer in force, so the same search now finds nothing
        // and the profile could be switched on without a question.
        QVERIFY(state.enable_conflicts(0).empty());

        state.cleanup_markers("New");
        QCOMPARE(state.base_system_hosts, std::string("127.0.0.1 localhost\n10.0.0.1 api.test\n"));
        QCOMPARE(profile_content(state.profiles[2]), std::string_view("# first\n10.0.0.4 web.test"));
    }

    void report_lists_ten_entries_then_counts_the_rest()
    {
        std::string base;
        // The blanks around each line are there to show that the report trims them: the expected
        // text has none.
        for (int i = 0; i < 12; ++i)
            base += "  10.0.0." + std::to_string(i) + " shared.test  \n";
        const ProfileList profiles = {make_profile("New", "1.1.1.1 shared.test")};
        const std::string report = conflict_report(find_enable_conflicts(base, profiles, 0), profiles);
        QVERIFY(report.find(
                    "Local Hosts: 10.0.0.9 shared.test (Domain: shared.test)\n... 以及其他 2 项。\n\n请选择操作：") !=
                std::string::npos);
        QVERIFY(report.find("10.0.0.10 ") == std::string::npos);
        QVERIFY(report.find("Local Hosts: 10.0.0.0 shared.test (Domain: shared.test)\nLocal Hosts: 10.0.0.1 ") !=
                std::string::npos);

        // Entries past the tenth are counted across every group, the groups left unshown included.
        std::string other;
        for (int i = 0; i < 5; ++i)
            other += "10.1.0." + std::to_string(i) + " shared.test\n";
        const ProfileList three = {make_profile("New", "1.1.1.1 shared.test"), enabled_profile("Other", other),
                                   enabled_profile("Third", "10.2.0.1 shared.test\n10.2.0.2 shared.test")};
        const std::string crossing =
            conflict_report(find_enable_conflicts(base.substr(0, base.find("  10.0.0.8")), three, 0), three);
        QVERIFY(crossing.find("Local Hosts: 10.0.0.7 shared.test (Domain: shared.test)\n"
                              "Profile [Other]: 10.1.0.0 shared.test (Domain: shared.test)\n"
                              "Profile [Other]: 10.1.0.1 shared.test (Domain: shared.test)\n"
                              "... 以及其他 5 项。\n\n") != std::string::npos);
        QVERIFY(crossing.find("Third") == std::string::npos);
    }

    void markers_keep_the_line_and_only_the_whole_marker_is_removed()
    {
        const std::string text = "\t10.0.0.1 a.test\n10.0.0.2 b.test\n";
        const std::vector<std::string_view> lines = split_lines(text);
        Conflicts::Builder twice(lines);
        // The same line is added twice on purpose: it must still get one marker, or a single
        // removal would leave it switched off.
        twice.add(0, {});
        twice.add(0, {});
        const std::string marked = apply_markers(text, "Dev", twice.finish());
        // The marker goes before the tab and the tab is kept, so taking the marker away restores
        // the text byte for byte.
        QCOMPARE(marked, std::string("# [DisabledBy:Dev] \t10.0.0.1 a.test\n10.0.0.2 b.test\n"));
        QCOMPARE(remove_markers(marked, "Dev"), text);

        // Dev2's and variant lines stay off when Dev is disabled; a marker behind blanks is not at the start.
        const std::string others = "# [DisabledBy:Dev2] 1.1.1.1 a\n"
                                   "# [DisabledBy:Dev]1.1.1.1 b\n"
                                   "# [DisabledBy:Dev-x] 1.1.1.1 c\n"
                                   " # [DisabledBy:Dev] 1.1.1.1 d\n"
                                   "# [DisabledBy:Dev] # [DisabledBy:Dev] 1.1.1.1 e";
        // Removal takes one marker from the very start of a line. The last line has two and keeps
        // the second; the second line lacks the blank after the bracket, so it holds no whole
        // marker.
        QCOMPARE(remove_markers(others, "Dev"), std::string("# [DisabledBy:Dev2] 1.1.1.1 a\n"
                                                            "# [DisabledBy:Dev]1.1.1.1 b\n"
                                                            "# [DisabledBy:Dev-x] 1.1.1.1 c\n"
                                                            " # [DisabledBy:Dev] 1.1.1.1 d\n"
                                                            "# [DisabledBy:Dev] 1.1.1.1 e"));
        QCOMPARE(remove_markers(others, "Dev2"), "1.1.1.1 a\n" + others.substr(others.find('\n') + 1));
        QCOMPARE(remove_markers(others, "Nobody"), others);
    }

    void cleanup_of_dev_leaves_dev2_alone()
    {
        AppState state;
        state.base_system_hosts = "# [DisabledBy:Dev] 1.1.1.1 a\n# [DisabledBy:Dev2] 2.2.2.2 b\n";
        // A record without "content" shows whether a text that has nothing to change is written
        // back.
        Profile without_content = Profile::parse(R"({"id": "x", "name": "Bare"})");
        state.profiles = {make_profile("Other", "# [DisabledBy:Dev2] 3.3.3.3 c"), without_content};
        state.cleanup_markers("Dev");
        QCOMPARE(state.base_system_hosts, std::string("1.1.1.1 a\n# [DisabledBy:Dev2] 2.2.2.2 b\n"));
        QCOMPARE(profile_content(state.profiles[0]), std::string_view("# [DisabledBy:Dev2] 3.3.3.3 c"));
        QCOMPARE(state.profiles[1], without_content);  // no "content" member added to an untouched record

        state.cleanup_markers("Dev2");
        QCOMPARE(state.base_system_hosts, std::string("1.1.1.1 a\n2.2.2.2 b\n"));
        QCOMPARE(profile_content(state.profiles[0]), std::string_view("3.3.3.3 c"));
    }

    void rename_moves_every_marker_of_the_old_name()
    {
        // A rename finds markers anywhere in a line, while removal looks only at the start. The
        // bracket and blank that end a marker keep AB from being taken for A.
        QCOMPARE(rename_markers("# [DisabledBy:A] x\ny # [DisabledBy:A] z # [DisabledBy:AB] w", "A", "B"),
                 std::string("# [DisabledBy:B] x\ny # [DisabledBy:B] z # [DisabledBy:AB] w"));

        AppState state;
        state.base_system_hosts = "# [DisabledBy:A] 1.1.1.1 a\n";
        state.profiles = {make_profile("P", "# [DisabledBy:A] 2.2.2.2 b"),
                          Profile::parse(R"({"id": "x", "name": "Q"})")};
        state.rename_markers("A", "新");
        QCOMPARE(state.base_system_hosts, std::string("# [DisabledBy:新] 1.1.1.1 a\n"));
        QCOMPARE(profile_content(state.profiles[0]), std::string_view("# [DisabledBy:新] 2.2.2.2 b"));
        // This form, with one old and one new name, gives "content" to a record that had none,
        // here an empty string. The form that takes a list leaves such a record as it was.
        QCOMPARE(state.profiles[1].dump(), std::string(R"({"id":"x","name":"Q","content":""})"));
    }

    void names_never_take_each_others_lines_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // The marker of "a] b" is "# [DisabledBy:a] b] ", which begins with the whole marker of
        // "a", "# [DisabledBy:a] ". A plain comparison of beginnings would hand the longer name's
        // line to "a".
        QTest::addRow("bracket and blank") << QByteArray("a") << QByteArray("a] b");
        QTest::addRow("bracket and blank, longer first") << QByteArray("a] b") << QByteArray("a");
        QTest::addRow("three levels") << QByteArray("a] b") << QByteArray("a] b] c");
        QTest::addRow("prefix") << QByteArray("Dev") << QByteArray("Dev2");
        // Here the second marker reads "# [DisabledBy:a]] ", with no blank after the first
        // bracket, so it does not begin with the first one.
        QTest::addRow("bracket only") << QByteArray("a") << QByteArray("a]");
        QTest::addRow("bracket, blank and nothing more") << QByteArray("a") << QByteArray("a] ");
        QTest::addRow("double bracket") << QByteArray("a]") << QByteArray("a]] b");
        QTest::addRow("hash") << QByteArray("#") << QByteArray("#] #");
        QTest::addRow("blanks") << QByteArray("x y") << QByteArray("x y] z");
        QTest::addRow("empty name") << QByteArray("") << QByteArray("] x");
        // The second name's marker holds the marker of "a" twice, once at its start and once
        // inside.
        QTest::addRow("marker in a name") << QByteArray("a") << QByteArray("a] # [DisabledBy:a] ");
        QTest::addRow("line feed") << QByteArray("Dev\nX") << QByteArray("Dev\nX] y");
        QTest::addRow("unrelated") << QByteArray("开发") << QByteArray("测试");
    }

    void names_never_take_each_others_lines()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        check_names_keep_apart(first.toStdString(), second.toStdString());
    }

    // Random pairs of names from brackets, blanks, hashes and line breaks.
    void random_names_never_take_each_others_lines()
    {
        const std::vector<std::string> pieces = {"a", "b", "]", "] ", " ", "#", "[", "\n", "\r", "DisabledBy:"};
        // The fixed seed makes the engine give the same numbers on every run, so a failure comes
        // back with the same build. The distributions may differ between standard libraries, and
        // the pairs with them.
        std::mt19937 random(81626);
        auto name = [&]() {
            std::string out;
            // Zero pieces are allowed, so empty names are among the pairs.
            const int count = std::uniform_int_distribution<int>(0, 5)(random);
            for (int i = 0; i < count; ++i)
                out += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            return out;
        };
        for (int round = 0; round < 2000; ++round) {
            const std::string first = name();
            std::string second = name();
            // Sharing a marker is sharing lines, as for two profiles of the same name.
            if (disable_marker(first) == disable_marker(second))
                continue;
            // Half of the rounds make one name begin with the other's marker.
            if (round % 2 == 0)
                second = first + "] " + second;
            check_names_keep_apart(first, second);
            // A failed QCOMPARE returns only from the helper it stands in, so the loop has to ask
            // for the failure itself, print the pair that caused it and stop.
            if (QTest::currentTestFailed()) {
                qWarning() << "names" << QByteArray::fromStdString(first) << QByteArray::fromStdString(second);
                return;
            }
        }
    }

    // A name holding line breaks (possible in a store) still switches its lines off and on, and its
    // marker never splits a line in two.
    void line_breaks_in_a_name_stay_out_of_the_marker()
    {
        // Each break character becomes one blank, so a carriage return with a line feed gives two.
        QCOMPARE(disable_marker("Dev\nX\r\nY"), std::string("# [DisabledBy:Dev X  Y] "));

        AppState state;
        state.base_system_hosts = "127.0.0.1 a.test\n";
        state.profiles = {make_profile("Dev\nX", "10.0.0.1 a.test")};
        enable(state, 0);
        QCOMPARE(state.base_system_hosts, std::string("# [DisabledBy:Dev X] 127.0.0.1 a.test\n"));
        // A raw line feed in the marker would leave a line that begins with "X] " in the composed
        // text.
        QVERIFY(state.compose().find("\nX] ") == std::string::npos);
        disable(state, 0);
        QCOMPARE(state.base_system_hosts, std::string("127.0.0.1 a.test\n"));

        // Markers that earlier versions wrote with a carriage return inside a profile's content
        // still come back off, and move with a rename.
        state.profiles = {make_profile("Dev\rX", "# [DisabledBy:Dev\rX] 1.1.1.1 a\n# [DisabledBy:Dev X] 1.1.1.1 b")};
        // Taken before the cleanup, so that the cleanup and the rename both start from the same
        // two forms of the marker.
        AppState renamed = state;
        state.cleanup_markers("Dev\rX");
        QCOMPARE(profile_content(state.profiles[0]), std::string_view("1.1.1.1 a\n1.1.1.1 b"));
        renamed.rename_markers("Dev\rX", "New");
        QCOMPARE(profile_content(renamed.profiles[0]),
                 std::string_view("# [DisabledBy:New] 1.1.1.1 a\n# [DisabledBy:New] 1.1.1.1 b"));
    }

    // Lines of a longer name switched off in the older form of its marker (a carriage return in
    // place) stay its own when a name that begins that marker is disabled or renamed, alone or with
    // other renames at once; they come back when their own profile is disabled.
    void older_markers_of_a_longer_name_stay_its_own_data()
    {
        QTest::addColumn<QByteArray>("short_name");
        QTest::addColumn<QByteArray>("long_name");
        QTest::addRow("plain short name") << QByteArray("a") << QByteArray("a] b\rc");
        QTest::addRow("both with a return") << QByteArray("a\rb") << QByteArray("a\rb] c");
    }

    void older_markers_of_a_longer_name_stay_its_own()
    {
        QFETCH(QByteArray, short_name);
        QFETCH(QByteArray, long_name);
        // Spells the name as it is, carriage return included, where disable_marker would write a
        // blank.
        const auto older_marker = [](const QByteArray& name) { return "# [DisabledBy:" + name.toStdString() + "] "; };
        const std::string long_line = older_marker(long_name) + "10.0.0.9 y.test";
        const std::string short_line = older_marker(short_name) + "10.0.0.1 x.test";
        AppState state;
        // Both names are in the list, which lets the state tell that a marker belongs to the
        // longer one. For "a] b\rc" the older marker begins with all of the marker of "a".
        state.profiles = {make_profile(long_name.toStdString(), ""), make_profile(short_name.toStdString(), ""),
                          make_profile("Mine", long_line + "\n" + short_line)};
        AppState renamed = state;
        AppState renamed_with_others = state;

        state.cleanup_markers(short_name.toStdString());
        QCOMPARE(profile_content(state.profiles[2]), std::string_view(long_line + "\n10.0.0.1 x.test"));
        state.cleanup_markers(long_name.toStdString());
        QCOMPARE(profile_content(state.profiles[2]), std::string_view("10.0.0.9 y.test\n10.0.0.1 x.test"));

        const std::string moved = long_line + "\n# [DisabledBy:z] 10.0.0.1 x.test";
        renamed.rename_markers(short_name.toStdString(), "z");
        QCOMPARE(profile_content(renamed.profiles[2]), std::string_view(moved));
        // "Mine" has no markers in the text, so this must give the same result as the single
        // rename.
        renamed_with_others.rename_markers({{short_name.toStdString(), "z"}, {"Mine", "Yours"}});
        QCOMPARE(profile_content(renamed_with_others.profiles[2]), std::string_view(moved));
    }

    // Renames at once: each marker goes with the longest profile name it spells, whatever order or
    // overlap the renames have; a text without a moved marker is left as it is.
    void several_renames_move_each_marker_to_its_own_new_name()
    {
        const ProfileList profiles = {make_profile("A", ""),
                                      make_profile("A] b", ""),
                                      make_profile("Dev\rX", ""),
                                      make_profile("a", ""),
                                      make_profile("a] # [DisabledBy:a] ", ""),
                                      make_profile("Kept", "")};
        const MarkerRenames renames({{"A", "A] b"}, {"A] b", "A"}, {"Dev\rX", "New"}, {"a", "z"}}, profiles);
        std::string out;
        QVERIFY(renames.apply("# [DisabledBy:A] 1\n"
                              "# [DisabledBy:A] b] 2\n"
                              "x # [DisabledBy:A] 3 # [DisabledBy:Gone] 4 # [DisabledBy:Kept] 5\n"
                              "# [DisabledBy:Dev\rX] 6\n"
                              "# [DisabledBy:Dev X] 7\n"
                              "# [DisabledBy:a] # [DisabledBy:a] ] 8\n"
                              "# [DisabledBy:a] 9",
                              out));
        QCOMPARE(out, std::string("# [DisabledBy:A] b] 1\n"
                                  "# [DisabledBy:A] 2\n"
                                  "x # [DisabledBy:A] b] 3 # [DisabledBy:Gone] 4 # [DisabledBy:Kept] 5\n"
                                  "# [DisabledBy:New] 6\n"
                                  "# [DisabledBy:New] 7\n"
                                  "# [DisabledBy:a] # [DisabledBy:a] ] 8\n"
                                  "# [DisabledBy:z] 9"));
        // False means that no marker moved. "Kept" has no rename, the second marker lacks its
        // closing blank, and the last is cut off at the end of the text.
        QVERIFY(!renames.apply("# [DisabledBy:Kept] 1\n# [DisabledBy:A]2\n# [DisabledBy:", out));
        QVERIFY(!MarkerRenames({}, profiles).apply("# [DisabledBy:A] 1", out));

        // Only records whose text changes are set: one without "content" stays without it.
        AppState state;
        state.base_system_hosts = "# [DisabledBy:A] 1.1.1.1 a\n";
        state.profiles = profiles;
        state.profiles.push_back(Profile::parse(R"({"id": "x", "name": "Bare"})"));
        state.rename_markers({{"A", "B"}});
        QCOMPARE(state.base_system_hosts, std::string("# [DisabledBy:B] 1.1.1.1 a\n"));
        QCOMPARE(state.profiles.back().dump(), std::string(R"({"id":"x","name":"Bare"})"));
    }

    void deleted_profile_lines_are_preserved_in_the_base_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        // The kept lines are trimmed at both ends and follow a heading, with one blank line
        // between it and the base.
        QTest::addRow("base ends with a line feed")
            << QByteArray("127.0.0.1 localhost\n") << QByteArray("\n 1.1.1.1 a \n\n")
            << QByteArray("127.0.0.1 localhost\n\n# Preserved from deleted profile: Dev\n1.1.1.1 a\n");
        QTest::addRow("base without a final line feed")
            << QByteArray("127.0.0.1 localhost") << QByteArray("1.1.1.1 a")
            << QByteArray("127.0.0.1 localhost\n\n# Preserved from deleted profile: Dev\n1.1.1.1 a\n");
        // An empty base is treated like one without a final line feed: one feed ends it and
        // another makes the blank line, so the text begins with two.
        QTest::addRow("empty base") << QByteArray("") << QByteArray("1.1.1.1 a")
                                    << QByteArray("\n\n# Preserved from deleted profile: Dev\n1.1.1.1 a\n");
        // Content that is only blanks trims to nothing, and then the heading is not written
        // either.
        QTest::addRow("blank content adds nothing") << QByteArray("x\n") << QByteArray(" \n\t\n") << QByteArray("x\n");
    }

    void deleted_profile_lines_are_preserved_in_the_base()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        AppState state;
        state.base_system_hosts = base.toStdString();
        // The name and content are passed in, so the profile need not be in the state; this one
        // has none.
        state.preserve_deleted_profile_lines("Dev", content.toStdString());
        QCOMPARE(QByteArray::fromStdString(state.base_system_hosts), expected);
    }

    void lookup_by_id_takes_the_first_record()
    {
        AppState state;
        state.profiles = {Profile::parse(R"({"id": "a", "name": "first"})"),
                          Profile::parse(R"({"id": "a", "name": "second"})")};
        // Two records share the id and the earlier one wins. An unknown id gives a null pointer,
        // so callers must check before they dereference.
        QCOMPARE(profile_name(*state.find_profile("a")), std::string_view("first"));
        QVERIFY(state.find_profile("b") == nullptr);
    }
};

QTEST_GUILESS_MAIN(ConflictsTest)
#include "core_conflicts_test.moc"
