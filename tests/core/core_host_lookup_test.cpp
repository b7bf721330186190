// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/hosts/host_lookup.h"
#include "core/hosts/hosts_document.h"
#include "core/hosts/profile_host_lookup.h"

#include <QtTest>

using namespace corvane;

namespace {

// One lookup as a compact text per line: "<number> <role> <family> <source>[ by <marker name>]".
QStringList described(std::string_view text, std::string_view name)
{
    QStringList out;
    for (const HostLine& line : lookup_host(text, name)) {
        // The role's number is the index into this table, and the family's into the next, so the
        // texts must stand in the order of the enumerators. A new enumerator needs its text at the
        // same position.
        static const char* roles[] = {"answers", "shadowed", "switched_off", "bad_address"};
        static const char* families[] = {"none", "ipv4", "ipv6"};
        // The first arg() fills %1. The one with three arguments fills the remaining places in a
        // single pass, so a percent sign in a profile name is not taken for a place to fill.
        QString entry = QStringLiteral("%1 %2 %3 %4")
                            .arg(line.line_number)
                            .arg(roles[int(line.role)], families[int(line.family)],
                                 line.in_profile ? QString::fromStdString("[" + line.profile + "]") : "base");
        if (line.role == HostLineRole::switched_off)
            entry += " by " + QString::fromStdString(line.disabled_by);
        out << entry;
    }
    return out;
}

const std::string HOSTS = "127.0.0.1 localhost\n"
                          "# [DisabledBy:Dev] 10.0.0.9 api.test\n"
                          "::1 localhost api.test\n"
                          "\n"
                          "# === BEGIN CORVANE PROFILES ===\n"
                          "# 此区块由 Corvane 自动管理，请勿手动修改\n"
                          "# [Profile: Dev]\n"
                          "10.0.0.1 api.test # api.test again\n"
                          "  # [DisabledBy:Other] 10.0.0.5   API.TEST\n"
                          "#\n"
                          "# [Profile: Dev Copy]\n"
                          "10.0.0.2 www.test api.test\r\n"
                          "fe80::1 api.test\n"
                          "not-an-address api.test\n"
                          "#\n"
                          "# === END CORVANE PROFILES ===\n";

}  // namespace

// Qt Test runs the slots on their own. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class HostLookupTest final : public QObject {
    Q_OBJECT

private slots:
    void rolesAndSources_data();
    void rolesAndSources();
    void theLineIsGivenAsItStands();
    void linesOfEveryProfile_data();
    void linesOfEveryProfile();
    void everySourceLineIsTheLineFound();
};

void HostLookupTest::rolesAndSources_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    const QString hosts = QString::fromStdString(HOSTS);
    QTest::newRow("every kind of line") << hosts << "api.test" << QStringList{"2 switched_off ipv4 base by Dev",
                                                                              "3 answers ipv6 base",
                                                                              "8 answers ipv4 [Dev]",
                                                                              "9 switched_off ipv4 [Dev] by Other",
                                                                              "12 shadowed ipv4 [Dev Copy]",
                                                                              "13 shadowed ipv6 [Dev Copy]",
                                                                              "14 bad_address none [Dev Copy]"};
    QTest::newRow("case does not matter, as for the resolver")
        << hosts << "LOCALHOST" << QStringList{"1 answers ipv4 base", "3 answers ipv6 base"};
    QTest::newRow("a name only in a comment") << "10.0.0.1 a.test # b.test\n"
                                              << "b.test" << QStringList{};
    // The first field of a line is the address, so a name standing there is no match, even with an
    // address behind it.
    QTest::newRow("a name only in the address field") << "api.test 10.0.0.1\n"
                                                      << "api.test" << QStringList{};
    QTest::newRow("a marker without its closing bracket is a plain comment") << "# [DisabledBy:Dev 10.0.0.1 a.test\n"
                                                                             << "a.test" << QStringList{};
    QTest::newRow("lines after a stray end marker are base text again")
        << "# === BEGIN CORVANE PROFILES ===\n# [Profile: P]\n1.1.1.1 a.test\n# === END CORVANE PROFILES ===\n"
           "2.2.2.2 a.test\n"
        << "a.test" << QStringList{"3 answers ipv4 [P]", "5 shadowed ipv4 base"};
}

void HostLookupTest::rolesAndSources()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    // The two temporary strings live until the comparison is done, which the string views taken by
    // described() need.
    QCOMPARE(described(text.toStdString(), name.toStdString()), expected);
}

void HostLookupTest::theLineIsGivenAsItStands()
{
    const std::vector<HostLine> found = lookup_host(HOSTS, "www.test");
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found[0].line, std::string("10.0.0.2 www.test api.test"));  // without its carriage return
    QCOMPARE(found[0].address, std::string("10.0.0.2"));
    const std::vector<HostLine> off = lookup_host(HOSTS, "api.test");
    QCOMPARE(off[3].address, std::string("10.0.0.5"));  // of the line behind the marker
}

namespace {

// A base text with a line switched off by Staging, two enabled profiles (Dev with blank lines
// around its content) and a disabled one.
ProfileList four_sources(std::string& base)
{
    base = "127.0.0.1 localhost\n"
           "# [DisabledBy:Staging] 10.0.0.9 api.test\n"
           "::1 api.test\n";
    ProfileList profiles;
    profiles.push_back({{"id", "dev"},
                        {"name", "Dev"},
                        {"content", "\n\n  10.1.0.1 www.test\n10.1.0.2 API.test\n\n"},
                        {"checked", true}});
    // The disabled profile stands between the two enabled ones, yet its lines are expected last in
    // the result.
    profiles.push_back(
        {{"id", "off"}, {"name", "Old"}, {"content", "10.3.0.1 other.test\n10.3.0.2 api.test\n"}, {"checked", false}});
    profiles.push_back({{"id", "stg"},
                        {"name", "Staging"},
                        {"content", "10.2.0.1 api.test www.test\nbad api.test"},
                        {"checked", true}});
    return profiles;
}

QString described(const ProfileHostLine& line)
{
    // Indexed by the role's number, as in the overload above, so both tables have to change
    // together.
    static const char* roles[] = {"answers", "shadowed", "switched_off", "bad_address"};
    // A line without a profile id comes from the base. For a line of a disabled profile that state
    // is shown in place of its role.
    QString out = QStringLiteral("%1:%2 %3")
                      .arg(line.profile_id ? QString::fromStdString(*line.profile_id) : QStringLiteral("base"))
                      .arg(line.source_line)
                      .arg(line.in_disabled_profile ? QStringLiteral("in_disabled_profile")
                                                    : QString::fromLatin1(roles[int(line.found.role)]));
    if (line.found.role == HostLineRole::switched_off)
        out += " by " + QString::fromStdString(line.found.disabled_by);
    return out;
}

}  // namespace

void HostLookupTest::linesOfEveryProfile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("answering");

    // base:3 answers for IPv6 and dev:4 for IPv4, so two lines have the role "answers".
    // answering_line() is expected to give the first of them. stg:1 is an IPv4 line and is
    // shadowed by dev:4.
    QTest::newRow("base answers, profiles shadowed, marker and disabled profile listed")
        << "api.test" << QStringList{"base:2 switched_off by Staging",
                                     "base:3 answers",
                                     "dev:4 answers",
                                     "stg:1 shadowed",
                                     "stg:2 bad_address",
                                     "off:2 in_disabled_profile"}
        << "base:3 answers";
    QTest::newRow("the first enabled profile answers, the second is shadowed")
        << "www.test" << QStringList{"dev:3 answers", "stg:1 shadowed"} << "dev:3 answers";
    // An empty last column means that answering_line() returns a null pointer.
    QTest::newRow("only a disabled profile names it: nothing answers")
        << "other.test" << QStringList{"off:1 in_disabled_profile"} << "";
    QTest::newRow("no line names it") << "none.test" << QStringList{} << "";
}

void HostLookupTest::linesOfEveryProfile()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QFETCH(QString, answering);

    std::string base;
    const ProfileList profiles = four_sources(base);
    const std::vector<ProfileHostLine> lines = lookup_host_in_profiles(base, profiles, name.toStdString());
    QStringList got;
    for (const ProfileHostLine& line : lines)
        got << described(line);
    QCOMPARE(got, expected);
    const ProfileHostLine* answer = answering_line(lines);
    // A null QString equals an empty one, so a missing answer matches the "" of the row.
    QCOMPARE(answer ? described(*answer) : QString(), answering);
}

void HostLookupTest::everySourceLineIsTheLineFound()
{
    // Where the user is sent must hold the very line reported, in Local Hosts or in the profile.
    std::string base;
    const ProfileList profiles = four_sources(base);
    const std::string composed = compose_hosts_text(base, profiles);
    for (const char* name : {"api.test", "www.test", "localhost", "other.test"}) {
        for (const ProfileHostLine& line : lookup_host_in_profiles(base, profiles, name)) {
            // The base opens the composed text, so a base line has the same number there as in the
            // base. For a line of a profile the loop below swaps in that profile's own content.
            std::string source = composed;
            for (const Profile& p : profiles) {
                if (line.profile_id && profile_id(p) == *line.profile_id)
                    source = std::string(profile_content(p));
            }
            // split() keeps empty parts, so blank lines count and part source_line - 1 is the line
            // meant.
            QStringList lines = QString::fromStdString(source).split(QLatin1Char('\n'));
            // Checked before the index is used: a source_line of 0 would wrap around in the
            // subtraction.
            QVERIFY(line.source_line >= 1 && line.source_line <= std::size_t(lines.size()));
            // Trimmed: the composed block drops the blanks in front of a profile's first line.
            QCOMPARE(lines[qsizetype(line.source_line - 1)].trimmed(),
                     QString::fromStdString(line.found.line).trimmed());
        }
    }
}

// Runs the slots without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(HostLookupTest)
#include "core_host_lookup_test.moc"
