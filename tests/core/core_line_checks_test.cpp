// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The line checks of the editor: addresses, host names, lines without a name, and names repeated
// within one profile, kept up to date line by line.
#include "core/base/constants.h"
#include "core/hosts/line_check_tally.h"
#include "core/hosts/line_checks.h"

#include <QTest>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace corvane;

// QTest passes row values through Qt's metatype system, which is why both enums are declared to
// it. The macro specialises a Qt template and so has to stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(corvane::AddressFamily)
Q_DECLARE_METATYPE(corvane::HostNameVerdict)

namespace {

const char* problem_name(LineProblem problem)
{
    switch (problem) {
    case LineProblem::bad_address:
        return "bad_address";
    case LineProblem::no_host_name:
        return "no_host_name";
    case LineProblem::bad_host_name:
        return "bad_host_name";
    case LineProblem::unusual_host_name:
        return "unusual_host_name";
    case LineProblem::repeated_host_name:
        return "repeated_host_name";
    }
    // Reached only for a value that matches no case, which then shows up as "?" in the compared
    // text.
    return "?";
}

// "problem@field" for each finding, joined by blanks: what the editor marks, and where.
QString summary(const std::vector<LineFinding>& findings, std::string_view line)
{
    QStringList parts;
    // A finding's start and length count bytes of the UTF-8 line, so the cut is made on the bytes
    // and only then turned into a QString. Cutting a QString instead would miss the field as soon
    // as a non-ASCII character stands before its end.
    for (const LineFinding& finding : findings)
        parts << QStringLiteral("%1@%2").arg(
            QLatin1String(problem_name(finding.problem)),
            QString::fromStdString(std::string(line.substr(finding.start, finding.length))));
    return parts.join(QLatin1Char(' '));
}

// Counts a whole text in one go, by inserting all lines into an empty tally. The edit test uses
// the result as its reference for a tally that was changed step by step.
LineCheckTally tally_of(const std::vector<std::string>& lines)
{
    LineCheckTally tally;
    std::size_t next = 0;
    // The callback hands out the next line on each call, so it relies on being called once per
    // added line and in order; one call more would read past the end of the vector.
    tally.replace_lines(0, 0, lines.size(), [&] { return std::string_view(lines[next++]); });
    return tally;
}

// Joins the findings of all lines, each led by its zero-based index. Lines without findings are
// left out, so a text with nothing to mark gives an empty string. The lines must be the ones the
// tally was fed, because it takes each line's text again to find its fields.
QString all_findings(const LineCheckTally& tally, const std::vector<std::string>& lines)
{
    QStringList parts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString line_summary = summary(tally.findings(i, lines[i]), lines[i]);
        if (!line_summary.isEmpty())
            parts << QStringLiteral("%1: %2").arg(i).arg(line_summary);
    }
    return parts.join(QLatin1Char('\n'));
}

}  // namespace

// QTest runs each private slot as a test and first calls the slot of the same name ending in _data
// to get its rows. Renaming one of a pair without the other leaves the test without its data.
class LineChecksTest final : public QObject {
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void host_names_data();
    void host_names();
    void lines_data();
    void lines();
    void repeated_names_data();
    void repeated_names();
    void edits_keep_the_tally_as_a_fresh_count_data();
    void edits_keep_the_tally_as_a_fresh_count();
    void tally_counts_what_the_checker_finds_data();
    void tally_counts_what_the_checker_finds();
};

void LineChecksTest::addresses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<AddressFamily>("family");
    // Values are streamed in the order of the addColumn calls, and a plain string literal is
    // stored as a QString, which is the type the column declares.
    QTest::addRow("IPv4") << "127.0.0.1" << AddressFamily::ipv4;
    QTest::addRow("IPv4 all zero") << "0.0.0.0" << AddressFamily::ipv4;
    QTest::addRow("IPv4 octet too big") << "256.1.1.1" << AddressFamily::none;
    QTest::addRow("IPv4 short form") << "127.1" << AddressFamily::none;
    QTest::addRow("IPv4 with a fifth part") << "1.2.3.4.5" << AddressFamily::none;
    QTest::addRow("IPv6 loopback") << "::1" << AddressFamily::ipv6;
    QTest::addRow("IPv6 full") << "2001:0db8:0000:0000:0000:ff00:0042:8329" << AddressFamily::ipv6;
    QTest::addRow("IPv6 compressed") << "2001:db8::ff00:42:8329" << AddressFamily::ipv6;
    QTest::addRow("IPv6 upper case") << "FF02::2" << AddressFamily::ipv6;
    QTest::addRow("IPv4-mapped") << "::ffff:192.0.2.1" << AddressFamily::ipv6;
    QTest::addRow("scoped by name") << "fe80::1%eth0" << AddressFamily::ipv6;
    QTest::addRow("scoped by number") << "fe80::1%2" << AddressFamily::ipv6;
    // The percent sign promises a scope, so nothing after it makes the whole address invalid
    // rather than an address without scope.
    QTest::addRow("empty scope") << "fe80::1%" << AddressFamily::none;
    QTest::addRow("scope on IPv4") << "10.0.0.1%eth0" << AddressFamily::none;
    QTest::addRow("two double colons") << "2001::db8::1" << AddressFamily::none;
    // Nine groups, where an IPv6 address has eight.
    QTest::addRow("too many groups") << "1:2:3:4:5:6:7:8:9" << AddressFamily::none;
    QTest::addRow("bracketed") << "[::1]" << AddressFamily::none;
    QTest::addRow("a host name") << "localhost" << AddressFamily::none;
    QTest::addRow("very long") << QString(200, QLatin1Char('1')) << AddressFamily::none;
}

void LineChecksTest::addresses()
{
    QFETCH(QString, field);
    QFETCH(AddressFamily, family);
    QCOMPARE(address_family(field.toStdString()), family);
}

void LineChecksTest::host_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<HostNameVerdict>("verdict");
    // 63 characters is the longest label DNS allows, so rows built from this string sit exactly on
    // the limit or one past it.
    const QString label63(63, QLatin1Char('a'));
    QTest::addRow("single label") << "localhost" << HostNameVerdict::valid;
    QTest::addRow("dotted") << "api.example.com" << HostNameVerdict::valid;
    QTest::addRow("upper case and digits") << "Web01.Example.COM" << HostNameVerdict::valid;
    QTest::addRow("all digits label") << "123.example" << HostNameVerdict::valid;
    QTest::addRow("inner hyphen") << "my-host.test" << HostNameVerdict::valid;
    QTest::addRow("trailing dot") << "example.com." << HostNameVerdict::valid;
    // One dot at the end is accepted as the mark of a full name; a second one leaves an empty
    // label between the two.
    QTest::addRow("two trailing dots") << "example.com.." << HostNameVerdict::empty_label;
    QTest::addRow("only a dot") << "." << HostNameVerdict::empty_label;
    QTest::addRow("leading dot") << ".example.com" << HostNameVerdict::empty_label;
    QTest::addRow("double dot") << "a..b" << HostNameVerdict::empty_label;
    QTest::addRow("punycode") << "xn--bcher-kva.example" << HostNameVerdict::valid;
    QTest::addRow("not punycode") << "bücher.example" << HostNameVerdict::not_ascii;
    QTest::addRow("underscore") << "_dmarc.example.com" << HostNameVerdict::underscore;
    QTest::addRow("underscore inside") << "my_host.lan" << HostNameVerdict::underscore;
    QTest::addRow("leading hyphen") << "-bad.test" << HostNameVerdict::hyphen_at_edge;
    QTest::addRow("trailing hyphen") << "bad-.test" << HostNameVerdict::hyphen_at_edge;
    QTest::addRow("slash") << "a/b.test" << HostNameVerdict::bad_character;
    QTest::addRow("colon") << "host:80" << HostNameVerdict::bad_character;
    QTest::addRow("label of 63") << label63 + ".test" << HostNameVerdict::valid;
    // The added letter joins the first label and makes it 64 long, while the whole name stays far
    // below its own limit.
    QTest::addRow("label of 64") << label63 + "a.test" << HostNameVerdict::label_too_long;
    // 4 labels of 63 and a dot each, less two: 253 characters, the most a name may have.
    const QString name253 = label63 + "." + label63 + "." + label63 + "." + QString(61, QLatin1Char('b'));
    // Counted out: three times 63 letters and a dot make 192, and the last label of 61 brings it
    // to 253.
    QTest::addRow("name of 253") << name253 << HostNameVerdict::valid;
    // This string is 254 characters long and still valid, so the closing dot does not count
    // towards the length.
    QTest::addRow("name of 253 and its dot") << name253 + "." << HostNameVerdict::valid;
    // Also 254 characters, but the last one is a letter. The final label grows only to 62, so the
    // verdict can come from the length of the name alone.
    QTest::addRow("name of 254") << name253 + "b" << HostNameVerdict::name_too_long;
}

void LineChecksTest::host_names()
{
    QFETCH(QString, name);
    QFETCH(HostNameVerdict, verdict);
    QCOMPARE(check_host_name(name.toStdString()), verdict);
}

void LineChecksTest::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("findings");
    QTest::addRow("plain IPv4") << "127.0.0.1 localhost"
                                << "";
    QTest::addRow("IPv6 with aliases") << "::1\tlocalhost ip6-localhost ip6-loopback"
                                       << "";
    QTest::addRow("scoped") << "fe80::1%lo0 localhost"
                            << "";
    QTest::addRow("IPv4-mapped") << "::ffff:10.0.0.1 mapped.test"
                                 << "";
    // The text behind the # holds an underscore and exclamation marks, which would give findings
    // if it were read as names.
    QTest::addRow("trailing comment") << "10.0.0.1 a.test # b_c.test !!"
                                      << "";
    QTest::addRow("comment") << "# 10.0.0.1 bad..name"
                             << "";
    QTest::addRow("disable marker") << "# [DisabledBy:Dev] 10.0.0.1 api.test"
                                    << "";
    QTest::addRow("blank") << " \t "
                           << "";
    // The no-break space takes two bytes in UTF-8, and it separates fields just as a blank or tab
    // does.
    QTest::addRow("no-break space between fields") << "10.0.0.1\u00a0api.test"
                                                   << "";
    QTest::addRow("bad address") << "10.0.0.256 api.test"
                                 << "bad_address@10.0.0.256";
    QTest::addRow("name first") << "api.test 10.0.0.1"
                                << "bad_address@api.test";
    QTest::addRow("address as a name") << "10.0.0.1 ::1"
                                       << "bad_host_name@::1";
    // There is no name field to mark, so the finding is placed on the address.
    QTest::addRow("no name") << "10.0.0.1"
                             << "no_host_name@10.0.0.1";
    QTest::addRow("no name before a comment") << "  10.0.0.1   # api.test"
                                              << "no_host_name@10.0.0.1";
    // The one field gets two findings: it is no address, and no name follows it. Their order
    // matters, since the summaries are compared as text.
    QTest::addRow("a word alone") << "localhost"
                                  << "bad_address@localhost no_host_name@localhost";
    // Findings come in the order of the fields, and names that pass, such as the punycode one,
    // leave no trace between them.
    QTest::addRow("bad and good names") << "10.0.0.1 ok.test bad..test under_score.test xn--d1acufc.xn--p1ai"
                                        << "bad_host_name@bad..test unusual_host_name@under_score.test";
    QTest::addRow("not punycode") << "10.0.0.1 пример.рф"
                                  << "bad_host_name@пример.рф";
}

void LineChecksTest::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, findings);
    const std::string utf8 = line.toStdString();
    QCOMPARE(summary(check_line(utf8), utf8), findings);
    // Whatever check_line reports must also have a text to show, so each row with findings tests
    // the descriptions too.
    for (const LineFinding& finding : check_line(utf8))
        QVERIFY(!describe_finding(finding, utf8).empty());
}

void LineChecksTest::repeated_names_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("findings");
    QTest::addColumn<int>("warnings");
    QTest::addRow("twice") << "10.0.0.1 a.test\n10.0.0.2 a.test"
                           << "0: repeated_host_name@a.test\n1: repeated_host_name@a.test" << 2;
    // Case and one trailing dot are ignored when names are compared, yet each finding covers the
    // field as it was typed.
    QTest::addRow("three times, case and trailing dot")
        << "10.0.0.1 a.test\n10.0.0.2 A.Test\n10.0.0.3 a.test."
        << "0: repeated_host_name@a.test\n1: repeated_host_name@A.Test\n2: repeated_host_name@a.test." << 3;
    // Both places are marked and counted, not just the second, so one line yields two warnings.
    QTest::addRow("twice on one line") << "10.0.0.1 a.test b.test a.test"
                                       << "0: repeated_host_name@a.test repeated_host_name@a.test" << 2;
    // A name may have one IPv4 and one IPv6 address, so repeats are counted per address family.
    QTest::addRow("IPv4 and IPv6 answer apart") << "127.0.0.1 localhost\n::1 localhost"
                                                << "" << 0;
    QTest::addRow("IPv6 twice") << "::1 localhost\nfe80::1%lo0 localhost"
                                << "0: repeated_host_name@localhost\n1: repeated_host_name@localhost" << 2;
    QTest::addRow("switched off by a marker") << "10.0.0.1 a.test\n# [DisabledBy:Dev] 10.0.0.2 a.test"
                                              << "" << 0;
    // A line with a bad address maps nothing, so its a.test does not repeat the one above. The bad
    // address is an error, which leaves the warnings at 0.
    QTest::addRow("after a bad address") << "10.0.0.1 a.test\nnope a.test"
                                         << "1: bad_address@nope" << 0;
    // a.test stands before the block, in Dev and after the block, and b.test stands in Dev and in
    // Test. Each is given once per section, so nothing is marked. The constants are read through
    // data() up to a terminating null, so they have to end in one.
    const QString composed = QStringLiteral("10.0.0.1 a.test\n\n%1\n%2\n# [Profile: Dev]\n10.0.0.2 a.test\n10.0.0.3 "
                                            "b.test\n#\n# [Profile: Test]\n10.0.0.4 b.test\n#\n%3\n10.0.0.5 a.test")
                                 .arg(QLatin1String(BEGIN_MARKER.data()),
                                      QString::fromUtf8(MANAGED_BLOCK_NOTICE.data()), QLatin1String(END_MARKER.data()));
    QTest::addRow("each profile on its own") << composed << "" << 0;
    QTest::addRow("within one profile of the block")
        << composed + QStringLiteral("\n%1\n# [Profile: X]\n10.0.0.1 c.test\n10.0.0.1 c.test\n%2")
                          .arg(QLatin1String(BEGIN_MARKER.data()), QLatin1String(END_MARKER.data()))
        << "15: repeated_host_name@c.test\n16: repeated_host_name@c.test" << 2;
}

void LineChecksTest::repeated_names()
{
    QFETCH(QString, text);
    QFETCH(QString, findings);
    QFETCH(int, warnings);
    std::vector<std::string> lines;
    // The split keeps empty parts, so blank lines stay in the list and the indexes in the expected
    // findings hold.
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    const LineCheckTally tally = tally_of(lines);
    QCOMPARE(all_findings(tally, lines), findings);
    QCOMPARE(tally.warnings(), std::size_t(warnings));
}

void LineChecksTest::edits_keep_the_tally_as_a_fresh_count_data()
{
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 6; ++seed)
        QTest::addRow("seed %d", seed) << seed;
}

// Lines replaced, inserted and removed anywhere, section boundaries among them: after every edit the
// kept tally says what a tally counted afresh says.
void LineChecksTest::edits_keep_the_tally_as_a_fresh_count()
{
    QFETCH(int, seed);
    // Few names over both families, mixed with markers and a profile header, make repeats frequent
    // and let an edit join or split the sections they are counted in.
    const std::vector<std::string> pool = {
        "10.0.0.1 a.test",
        "10.0.0.2 A.test b.test",
        "::1 a.test",
        "bad a.test",
        "10.0.0.3",
        "10.0.0.4 x_y.test",
        "# comment",
        "",
        std::string(BEGIN_MARKER),
        std::string(END_MARKER),
        "# [Profile: P]",
        "10.0.0.5 b.test c.test c.test",
        "10.0.0.6 bad..name",
        "fe80::1%eth0 a.test",
    };
    // Unsigned 32-bit arithmetic wraps around by definition, so a seed gives the same series of
    // edits on every platform and a failing row can be run again.
    std::uint32_t state = std::uint32_t(seed) * 2654435761u;
    const auto random = [&](std::size_t bound) {
        state = state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short periods, so eight of them are
        // dropped before the remainder is taken. The result lies below the bound, and a bound of 0
        // gives 0 instead of a division by zero.
        return bound == 0 ? 0 : std::size_t(state >> 8) % bound;
    };

    std::vector<std::string> lines;
    LineCheckTally tally;
    for (int step = 0; step < 300; ++step) {
        // The extra one lets an edit start just behind the last line, which is an append, and
        // keeps the bound above zero while there are no lines yet.
        const std::size_t first = random(lines.size() + 1);
        // At most three lines go, and never more than follow the start. With 5 lines and first = 4
        // the bound is min(3, 1) + 1 = 2, so 0 or 1 line is removed.
        const std::size_t removed = random(std::min<std::size_t>(3, lines.size() - first) + 1);
        const std::size_t added = random(4);
        std::vector<std::string> fresh;
        for (std::size_t j = 0; j < added; ++j)
            fresh.push_back(pool[random(pool.size())]);
        std::size_t next = 0;
        tally.replace_lines(first, removed, added, [&] { return std::string_view(fresh[next++]); });
        // The plain vector gets the same edit as the tally: first the removal, then the insertion
        // at the same index. Both must stay in step, or the fresh count below would describe
        // another text.
        lines.erase(lines.begin() + std::ptrdiff_t(first), lines.begin() + std::ptrdiff_t(first + removed));
        lines.insert(lines.begin() + std::ptrdiff_t(first), fresh.begin(), fresh.end());

        const LineCheckTally counted = tally_of(lines);
        QCOMPARE(tally.line_count(), lines.size());
        QCOMPARE(tally.errors(), counted.errors());
        QCOMPARE(tally.warnings(), counted.warnings());
        // Equal totals could hide marks on the wrong lines. An edit can also add or clear a repeat
        // mark on a line it never touched, so the findings of all lines are compared, not just
        // those of the edited ones.
        QCOMPARE(all_findings(tally, lines), all_findings(counted, lines));
    }
}

void LineChecksTest::tally_counts_what_the_checker_finds_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= 3; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// A few thousand random lines of good and bad addresses and names, comments, tabs, trailing and
// non-ASCII white space: the tally's errors are those check_line finds, its warnings check_line's
// plus every name given again in its section for its address family, counted here by hand.
void LineChecksTest::tally_counts_what_the_checker_finds()
{
    QFETCH(unsigned, seed);
    const std::vector<std::string> addresses = {
        "127.0.0.1",   "10.0.0.1",         "0.0.0.0",   "::1",           "fe80::1%eth0",
        "2001:db8::1", "::ffff:192.0.2.1", "256.1.1.1", "127.1",         "fe80::1%",
        "[::1]",       "localhost",        "a.test",    "10.0.0.1%eth0", "ä",
    };
    // The first three are one name once case and a single trailing dot are ignored. The last one
    // ends in two dots and stays a different name.
    const std::vector<std::string> names = {
        "a.test",
        "A.Test",
        "a.test.",
        "b.test",
        "B.TEST",
        "c.test",
        "localhost",
        "x_y.test",
        "_dmarc.test",
        "bad..name",
        "-bad.test",
        "bad-.test",
        "пример.рф",
        "bücher.example",
        "xn--bcher-kva.example",
        "host:80",
        "::1",
        std::string(64, 'l') + ".test",
        ".",
        "a.test..",
    };
    // The last two are non-ASCII spaces of two and three bytes, which test that field offsets
    // count bytes.
    const std::vector<std::string> blanks = {" ", "\t", "  ", " \t ", "\u00a0", "\u3000"};
    const std::vector<std::string> comments = {
        "# plain comment",
        "#",
        "# [DisabledBy:Dev] 10.0.0.1 a.test",
        "# [Profile: P]",
        "# [Profile: Q]",
        std::string(BEGIN_MARKER),
        std::string(END_MARKER),
        "# 10.0.0.1 bad..name",
    };

    std::mt19937 random(seed);
    // Returns a reference into the given list, which must not be empty because its size is the
    // divisor.
    const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
        return from[random() % from.size()];
    };
    const auto chance = [&](unsigned percent) { return random() % 100 < percent; };

    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        if (chance(5))
            line += pick(blanks);
        if (chance(15)) {
            line += pick(comments);
        } else if (!chance(5)) {
            line += pick(addresses);
            // Zero to three names; zero gives lines that have an address but no name.
            const unsigned count = random() % 4;
            for (unsigned n = 0; n < count; ++n)
                line += pick(blanks) + pick(names);
            if (chance(10))
                line += pick(blanks) + "# " + pick(names);
        }
        if (chance(10))
            line += pick(blanks);
        lines.push_back(std::move(line));
    }

    // Counted in parts of random length, as an editor's changes come in.
    LineCheckTally tally;
    // Each part starts where the last one ended, so every call appends 1 to 300 lines, or what is
    // left. A name in a later part must also mark its earlier uses from parts already counted.
    for (std::size_t first = 0; first < lines.size();) {
        const std::size_t added = std::min<std::size_t>(1 + random() % 300, lines.size() - first);
        std::size_t next = first;
        tally.replace_lines(first, 0, added, [&] { return std::string_view(lines[next++]); });
        first += added;
    }

    // The names of each line that the resolver maps, by section, family and folded name.
    using NameKey = std::tuple<std::size_t, AddressFamily, std::string>;
    std::map<NameKey, std::size_t> times;
    std::vector<std::vector<NameKey>> keys_of(lines.size());
    std::size_t section = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The number goes up before the line's own names are read and never returns to an old
        // value, so two sections under the same profile header are still counted apart.
        section += is_section_boundary(lines[i]) ? 1 : 0;
        std::vector<std::string_view> fields;
        for_each_field(lines[i], [&](std::size_t start, std::size_t length) {
            fields.push_back(std::string_view(lines[i]).substr(start, length));
        });
        // Lines without fields and lines whose first field is no address map no names, so they add
        // nothing to the repeats.
        if (fields.empty() || address_family(fields.front()) == AddressFamily::none)
            continue;
        for (std::size_t f = 1; f < fields.size(); ++f) {
            // Names are not checked here: a malformed one such as bad..name counts as well, so
            // using it twice gives both its error and a repeat warning on each line.
            std::string name(fields[f]);
            // Only one dot is taken off: a.test. becomes a.test, while a.test.. becomes a.test.
            // and remains a name of its own.
            if (!name.empty() && name.back() == '.')
                name.pop_back();
            // Only A to Z are folded; the bytes of non-ASCII letters stay as they are.
            for (char& c : name)
                c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            keys_of[i].emplace_back(section, address_family(fields.front()), name);
            ++times[keys_of[i].back()];
        }
    }

    std::size_t errors = 0;
    std::size_t warnings = 0;
    // This needs a second pass, since whether a name is repeated is known only after all lines
    // have been counted.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<LineFinding> checked = check_line(lines[i]);
        std::size_t repeated = 0;
        // Every use of a repeated name counts, the first included: a name given three times adds
        // three warnings, not two.
        for (const NameKey& key : keys_of[i])
            repeated += times[key] >= 2 ? 1 : 0;
        std::size_t line_errors = 0;
        for (const LineFinding& finding : checked)
            line_errors += is_warning(finding.problem) ? 0 : 1;
        errors += line_errors;
        warnings += checked.size() - line_errors + repeated;

        // The tally's findings of the line: check_line's, then a mark on every repeated name.
        const std::vector<LineFinding> found = tally.findings(i, lines[i]);
        const QByteArray where = QByteArray::number(qulonglong(i)) + ": " + QByteArray::fromStdString(lines[i]);
        QVERIFY2(found.size() == checked.size() + repeated, where.constData());
        std::vector<LineFinding> own;
        // With the repeat marks taken out, what remains must equal check_line's findings in field
        // and order, not only in number.
        for (const LineFinding& finding : found) {
            if (finding.problem != LineProblem::repeated_host_name)
                own.push_back(finding);
        }
        QCOMPARE(summary(own, lines[i]), summary(checked, lines[i]));
    }
    QCOMPARE(tally.line_count(), lines.size());
    QCOMPARE(tally.errors(), errors);
    QCOMPARE(tally.warnings(), warnings);
}

// Runs the tests without creating an application object, as none of them needs an event loop.
QTEST_APPLESS_MAIN(LineChecksTest)
#include "core_line_checks_test.moc"
