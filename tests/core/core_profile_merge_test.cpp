// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/profile_merge.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace corvane;

Q_DECLARE_METATYPE(corvane::ProfileList)

namespace {

// A record "<id>": {"id", "name" (= id unless given), "content", "checked"}.
Profile p(const std::string& id, const std::string& content, bool checked = false, std::string name = {})
{
    Profile record = Profile::object();
    record["id"] = id;
    record["name"] = name.empty() ? id : name;
    record["content"] = content;
    record["checked"] = checked;
    return record;
}

Profile with(Profile record, const std::string& key, nlohmann::ordered_json value)
{
    record[key] = std::move(value);
    return record;
}

Profile without(Profile record, const std::string& key)
{
    record.erase(key);
    return record;
}

// Copies get a fresh random id; the expectations write "*" for it.
ProfileList with_copy_ids_blanked(ProfileList profiles, const ProfileList& expected)
{
    for (std::size_t i = 0; i < profiles.size() && i < expected.size(); ++i) {
        if (profile_id(expected[i]) == "*")
            profiles[i]["id"] = "*";
    }
    return profiles;
}

std::string dump(const ProfileList& profiles)
{
    std::string out;
    for (const Profile& profile : profiles)
        out += profile.dump() + "\n";
    return out;
}

}  // namespace

class ProfileMergeTest final : public QObject {
    Q_OBJECT

private slots:
    void merges_by_id_data();
    void merges_by_id();
    void copy_is_a_new_disabled_profile();
};

void ProfileMergeTest::merges_by_id_data()
{
    QTest::addColumn<ProfileList>("base");
    QTest::addColumn<ProfileList>("ours");
    QTest::addColumn<ProfileList>("theirs");
    QTest::addColumn<ProfileList>("expected");
    QTest::addColumn<int>("copies");

    const ProfileList base = {p("a", "1"), p("b", "2"), p("c", "3")};

    QTest::addRow("ours as read: theirs exactly, order included")
        << base << base << ProfileList{p("c", "3x"), p("new", "n"), p("a", "1", true)}
        << ProfileList{p("c", "3x"), p("new", "n"), p("a", "1", true)} << 0;
    QTest::addRow("theirs as read: ours exactly")
        << base << ProfileList{p("b", "2y"), p("mine", "m")} << base << ProfileList{p("b", "2y"), p("mine", "m")} << 0;
    QTest::addRow("each side adds one: both stay, theirs after its neighbour")
        << base << ProfileList{p("a", "1"), p("b", "2"), p("c", "3"), p("mine", "m")}
        << ProfileList{p("a", "1"), p("theirs", "t"), p("b", "2"), p("c", "3")}
        << ProfileList{p("a", "1"), p("theirs", "t"), p("b", "2"), p("c", "3"), p("mine", "m")} << 0;
    QTest::addRow("added at the front by them, with a pending edit here")
        << base << ProfileList{p("a", "1 edited"), p("b", "2"), p("c", "3")}
        << ProfileList{p("first", "f"), p("a", "1"), p("b", "2"), p("c", "3")}
        << ProfileList{p("first", "f"), p("a", "1 edited"), p("b", "2"), p("c", "3")} << 0;
    QTest::addRow("removed there, untouched here: goes")
        << base << ProfileList{p("a", "1"), p("b", "2"), p("c", "3"), p("mine", "m")}
        << ProfileList{p("a", "1"), p("c", "3")} << ProfileList{p("a", "1"), p("c", "3"), p("mine", "m")} << 0;
    QTest::addRow("removed there, changed here: stays as changed")
        << base << ProfileList{p("a", "1"), p("b", "2 edited"), p("c", "3")} << ProfileList{p("a", "1"), p("c", "3")}
        << ProfileList{p("a", "1"), p("b", "2 edited"), p("c", "3")} << 0;
    QTest::addRow("removed here, changed there: stays as changed")
        << base << ProfileList{p("a", "1"), p("c", "3")} << ProfileList{p("a", "1"), p("b", "2 theirs"), p("c", "3")}
        << ProfileList{p("a", "1"), p("b", "2 theirs"), p("c", "3")} << 0;
    QTest::addRow("different members changed: both changes")
        << base << ProfileList{p("a", "1 edited"), p("b", "2"), p("c", "3")}
        << ProfileList{p("a", "1", true, "A renamed"), p("b", "2"), p("c", "3")}
        << ProfileList{p("a", "1 edited", true, "A renamed"), p("b", "2"), p("c", "3")} << 0;
    QTest::addRow("same content written on both sides: no copy")
        << base << ProfileList{p("a", "same"), p("b", "2"), p("c", "3")}
        << ProfileList{p("a", "same"), p("b", "2"), p("c", "3")}
        << ProfileList{p("a", "same"), p("b", "2"), p("c", "3")} << 0;
    QTest::addRow("content changed on both sides: ours, then theirs as a copy")
        << base << ProfileList{p("a", "1"), p("b", "ours"), p("c", "3")}
        << ProfileList{p("a", "1"), p("b", "theirs", true), p("c", "3")}
        << ProfileList{p("a", "1"), p("b", "ours", true),
                       with(p("*", "theirs", false, "b (changed elsewhere)"), "id", "*"), p("c", "3")}
        << 1;
    QTest::addRow("both renamed: ours wins, no copy")
        << base << ProfileList{p("a", "1", false, "ours"), p("b", "2"), p("c", "3")}
        << ProfileList{p("a", "1", false, "theirs"), p("b", "2"), p("c", "3")}
        << ProfileList{p("a", "1", false, "ours"), p("b", "2"), p("c", "3")} << 0;
    QTest::addRow("unknown member added there: kept after ours")
        << base << ProfileList{p("a", "1 edited"), p("b", "2"), p("c", "3")}
        << ProfileList{with(p("a", "1"), "colour", "#f00"), p("b", "2"), p("c", "3")}
        << ProfileList{with(p("a", "1 edited"), "colour", "#f00"), p("b", "2"), p("c", "3")} << 0;
    QTest::addRow("unknown member removed there, untouched here: goes")
        << ProfileList{with(p("a", "1"), "colour", "#f00")} << ProfileList{with(p("a", "1 edited"), "colour", "#f00")}
        << ProfileList{p("a", "1")} << ProfileList{p("a", "1 edited")} << 0;
    QTest::addRow("missing content added empty here is no change")
        << ProfileList{without(p("a", ""), "content")}
        << ProfileList{with(without(p("a", ""), "content"), "content", "")}
        << ProfileList{with(without(p("a", ""), "content"), "content", "theirs")}
        << ProfileList{with(without(p("a", ""), "content"), "content", "theirs")} << 0;
    QTest::addRow("reordered here, added there")
        << base << ProfileList{p("c", "3"), p("b", "2"), p("a", "1")}
        << ProfileList{p("a", "1"), p("b", "2"), p("c", "3"), p("d", "4")}
        << ProfileList{p("c", "3"), p("d", "4"), p("b", "2"), p("a", "1")} << 0;
}

void ProfileMergeTest::merges_by_id()
{
    QFETCH(ProfileList, base);
    QFETCH(ProfileList, ours);
    QFETCH(ProfileList, theirs);
    QFETCH(ProfileList, expected);
    QFETCH(int, copies);

    const ProfileMerge merged = merge_profiles(base, ours, theirs);
    QCOMPARE(dump(with_copy_ids_blanked(merged.profiles, expected)), dump(expected));
    QCOMPARE(int(merged.kept_copies.size()), copies);
}

void ProfileMergeTest::copy_is_a_new_disabled_profile()
{
    const ProfileList base = {p("11111111-2222-4333-8444-555555555555", "1", true, "Dev")};
    const ProfileList ours = {p("11111111-2222-4333-8444-555555555555", "ours", true, "Dev")};
    const ProfileList theirs = {
        with(p("11111111-2222-4333-8444-555555555555", "theirs", true, "Dev"), "colour", "red")};

    const ProfileMerge merged = merge_profiles(base, ours, theirs);
    QCOMPARE(merged.profiles.size(), std::size_t(2));
    const Profile& copy = merged.profiles[1];
    QVERIFY(profile_id(copy) != profile_id(ours[0]));
    QCOMPARE(profile_id(copy).size(), std::size_t(36));
    QCOMPARE(std::string(profile_name(copy)), std::string("Dev (changed elsewhere)"));
    QCOMPARE(std::string(profile_content(copy)), std::string("theirs"));
    // The same lines enabled twice would stand twice in the hosts file.
    QVERIFY(!profile_checked(copy));
    QCOMPARE(copy.value("colour", ""), std::string("red"));
    QCOMPARE(merged.kept_copies.front().name, std::string("Dev"));
    QCOMPARE(merged.kept_copies.front().copy_name, std::string("Dev (changed elsewhere)"));
}

QTEST_APPLESS_MAIN(ProfileMergeTest)
#include "core_profile_merge_test.moc"
