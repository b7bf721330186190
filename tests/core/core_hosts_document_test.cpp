// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/base/constants.h"
#include "core/hosts/hosts_document.h"
#include "core/store/profile.h"
#include "core/store/store_json.h"
#include "core/text/text.h"

#include <QtTest>

#include <fstream>
#include <random>
#include <string>

using namespace corvane;

namespace {

// make_profile() gives a profile that is not composed, as the "Off" profiles below show, so it has
// to be switched on here to appear in the block.
Profile enabled_profile(std::string name, std::string content)
{
    Profile p = make_profile(std::move(name), std::move(content));
    set_profile_checked(p, true);
    return p;
}

// The marker and notice texts come from the constants, so a change there does not break the tests.
// The order of the lines and their line feeds are fixed here.
const std::string BLOCK_HEAD = std::string(BEGIN_MARKER) + "\n" + std::string(MANAGED_BLOCK_NOTICE) + "\n";
const std::string BLOCK_TAIL = std::string(END_MARKER) + "\n";

std::string write_file(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    const std::string path = dir.filePath(name).toStdString();
    // Binary mode keeps CR and CRLF as given. The stream is a temporary, so the file is flushed
    // and closed at the end of this statement, before a caller reads it. A file of the same name
    // is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The hosts file reader, through a file when a folder is given, else on the text as that reader
// takes it (line ends normalized, then the block stripped) to keep thousands of rounds quick.
HostsRead read_back(const QTemporaryDir* dir, const std::string& text)
{
    if (dir != nullptr)
        return parse_system_hosts(write_file(*dir, "hosts", text));
    // On this path ok is simply set, so checking it says something only when a folder is given.
    HostsRead read;
    read.ok = true;
    read.base = base_from_editor_text(normalize_line_ends(text));
    return read;
}

// Positions of the lines that the hosts file reader takes for a marker.
std::vector<std::size_t> marker_lines(const std::string& text)
{
    // Kept in a named variable because split_lines() returns views into it.
    const std::string normalized = normalize_line_ends(text);
    const std::vector<std::string_view> lines = split_lines(normalized);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The whole trimmed line has to equal a marker, so an indented marker counts and one
        // behind "# " does not. For "a\r  END_MARKER \rb" the lines are a, the marker and b, and
        // the position found is 1.
        const std::string_view trimmed = trim(lines[i]);
        if (trimmed == BEGIN_MARKER || trimmed == END_MARKER)
            found.push_back(i);
    }
    return found;
}

// What must hold for any base and profiles: the block is read back as exactly the composed block
// (its two markers and nothing else read as one), so the base read back does not depend on the
// profiles, and a second round gives the same base again.
void check_read_back(const QTemporaryDir* dir, const std::string& base, const ProfileList& profiles)
{
    const std::string text = compose_hosts_text(base, profiles);
    const std::string without_block = compose_hosts_text(base, {});
    const std::string plain = normalize_line_ends(text);
    const std::vector<std::size_t> markers = marker_lines(text);
    // Equal texts mean that no profile was written. An enabled profile with empty content still
    // gives a block, so it takes the other branch.
    if (text == without_block) {
        QVERIFY(markers.empty());
    } else {
        QCOMPARE(markers.size(), std::size_t(2));
        const std::size_t lines = split_lines(plain).size();
        // The text ends in a line feed, so the last part of the split is empty and the end marker
        // is the one before it. An empty base with one empty profile gives 9 parts, with the
        // markers at 2 and 7.
        QCOMPARE(markers[1], lines - 2);  // END_MARKER, then the final line feed
    }

    // A failed check returns from this helper only, not from the test, so callers that go on
    // afterwards have to ask QTest::currentTestFailed(). With a folder, each read writes the same
    // file anew; the results hold what was read before.
    const HostsRead read = read_back(dir, text);
    QVERIFY(read.ok);
    const HostsRead read_without_block = read_back(dir, without_block);
    QCOMPARE(QByteArray::fromStdString(read.base), QByteArray::fromStdString(read_without_block.base));
    // The editor path gets the text without its line ends normalized first, so it has to find the
    // block in the raw text as well.
    QCOMPARE(QByteArray::fromStdString(base_from_editor_text(text)),
             QByteArray::fromStdString(base_from_editor_text(without_block)));

    // The second round starts from the base read back, not from the one passed in. Composing may
    // trim that one or comment out a marker in it, so the two can differ; from here on nothing may
    // change.
    const HostsRead again = read_back(dir, compose_hosts_text(read.base, profiles));
    QVERIFY(again.ok);
    QCOMPARE(QByteArray::fromStdString(again.base), QByteArray::fromStdString(read.base));
}

}  // namespace

// The slots go from the exact layout of a composed text, over taking a block out of a text, to
// round trips through both and the errors of the file reader. The round trips compare results with
// each other, so a changed layout shows up mainly in the first slots.
class HostsDocumentTest final : public QObject {
    Q_OBJECT

private slots:
    void compose_lays_out_base_and_block()
    {
        // Even with nothing to write the text is one line feed, not empty.
        QCOMPARE(compose_hosts_text("", {}), std::string("\n"));
        // Blank lines and blanks at both ends of the base go, and one line feed is put at the end.
        // The profile is not switched on, so neither its lines nor the markers appear.
        QCOMPARE(compose_hosts_text("\n\n  127.0.0.1 localhost\n\n", {make_profile("Off", "1.1.1.1 off.test")}),
                 std::string("127.0.0.1 localhost\n"));

        // The first line feed ends the empty base and the second is the blank line in front of the
        // block. An empty profile keeps its header, one empty line and the closing "#".
        QCOMPARE(compose_hosts_text("", {enabled_profile("Empty", "")}),
                 "\n\n" + BLOCK_HEAD + "# [Profile: Empty]\n\n#\n" + BLOCK_TAIL);

        // Trimming works on the content as a whole: "  a\n\n  b  " loses the blanks before a and
        // after b, but keeps the empty line and the indent of b. The disabled profile between the
        // two leaves no trace.
        const ProfileList profiles = {enabled_profile("Dev", "\n10.0.0.1 api.test\n"),
                                      make_profile("Off", "1.1.1.1 off.test"), enabled_profile("Two", "  a\n\n  b  ")};
        QCOMPARE(compose_hosts_text("127.0.0.1 localhost\n", profiles),
                 "127.0.0.1 localhost\n\n" + BLOCK_HEAD + "# [Profile: Dev]\n10.0.0.1 api.test\n#\n" +
                     "# [Profile: Two]\na\n\n  b\n#\n" + BLOCK_TAIL);
    }

    void compose_keeps_line_breaks_out_of_the_header()
    {
        // Each CR and each LF becomes one blank, so the CRLF gives two. Were a break kept, the
        // rest of the name would stand on a line of its own, outside the comment.
        const std::string text = compose_hosts_text("", {enabled_profile("a\nb\r\nc", "x")});
        QVERIFY(text.find("# [Profile: a b  c]\nx\n#\n") != std::string::npos);
    }

    // Only the value true switches a profile on; whatever else a hand-edited store holds is off.
    void only_true_switches_a_profile_on_data()
    {
        // The value is JSON source that is pasted into the store text as it stands, so a JSON
        // string needs its own quotes in the row.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("true") << QByteArray("true") << true;
        QTest::addRow("false") << QByteArray("false") << false;
        QTest::addRow("null") << QByteArray("null") << false;
        QTest::addRow("one") << QByteArray("1") << false;
        QTest::addRow("zero") << QByteArray("0") << false;
        QTest::addRow("one float") << QByteArray("1.0") << false;
        QTest::addRow("NaN") << QByteArray("NaN") << false;
        // This is 2^64, one more than an unsigned 64-bit integer can hold.
        QTest::addRow("big number kept as text") << QByteArray("18446744073709551616") << false;
        QTest::addRow("text true") << QByteArray("\"true\"") << false;
        QTest::addRow("text false") << QByteArray("\"false\"") << false;
        QTest::addRow("text") << QByteArray("\"e\"") << false;
        QTest::addRow("list") << QByteArray("[0]") << false;
        QTest::addRow("list of true") << QByteArray("[true]") << false;
        QTest::addRow("object") << QByteArray(R"({"on": true})") << false;
    }

    void only_true_switches_a_profile_on()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, enabled);
        const JsonRead read = read_store_json(R"({"id": "x", "name": "n", "content": "1.1.1.1 n.test", "checked": )" +
                                              value.toStdString() + "}");
        // A store text that fails to parse must not pass for a profile that is switched off, so
        // the read is checked first.
        QVERIFY2(read.error.empty(), read.error.c_str());
        const Profile& p = read.value;
        QCOMPARE(profile_checked(p), enabled);
        // The name is just "n", so "n.test" can come from nowhere but the content. This ties the
        // flag to what is really composed.
        QCOMPARE(compose_hosts_text("", {p}).find("n.test") != std::string::npos, enabled);
        // A profile without the key counts as off.
        QCOMPARE(profile_checked(Profile::parse(R"({"id": "x"})")), false);
    }

    void block_is_taken_apart_data()
    {
        QTest::addColumn<QByteArray>("editor_text");
        QTest::addColumn<QByteArray>("base");
        // The markers are views with a length, so the length is passed along instead of relying on
        // a closing zero byte.
        const QByteArray begin = QByteArray(BEGIN_MARKER.data(), BEGIN_MARKER.size());
        const QByteArray end = QByteArray(END_MARKER.data(), END_MARKER.size());
        // The blank line before the block stays, since it is now an inner blank line between a and
        // b.
        QTest::addRow("block dropped") << "a\n\n" + begin + "\nx\n" + end + "\nb\n" << QByteArray("a\n\nb\n");
        QTest::addRow("indented markers with trailing blanks") << "a\n  " + begin + " \t\nx\n\t" + end + "  \n"
                                                               << QByteArray("a\n");
        // Without an end marker the block runs to the end of the text, so x and y both go.
        QTest::addRow("no end marker") << "a\n" + begin + "\nx\ny" << QByteArray("a\n");
        // A stray end marker takes only its own line away; b stays and gets the final line feed.
        QTest::addRow("stray end marker") << "a\n" + end + "\nb" << QByteArray("a\nb\n");
        // The text is trimmed as a whole, so a loses its indent as the first line while b keeps
        // its own.
        QTest::addRow("blank ends trimmed, inner blanks kept")
            << QByteArray("\n \n a\n\n b \n\n") << QByteArray("a\n\n b\n");
        // An empty result stays empty and gets no line feed, unlike a composed text.
        QTest::addRow("nothing left") << "\n" + begin + "\nx\n" + end << QByteArray("");
    }

    void block_is_taken_apart()
    {
        QFETCH(QByteArray, editor_text);
        QFETCH(QByteArray, base);
        QCOMPARE(QByteArray::fromStdString(base_from_editor_text(editor_text.toStdString())), base);

        const std::string text = editor_text.toStdString();
        // The same result is built from the single steps: split, strip, join, trim. The named text
        // has to outlive the lines, which are views into it.
        const std::string joined = join_lines(strip_managed_block(split_lines(text)));
        const std::string_view trimmed = trim(joined);
        QCOMPARE(QByteArray::fromStdString(trimmed.empty() ? "" : std::string(trimmed) + "\n"), base);

        QTemporaryDir dir;
        const HostsRead read = parse_system_hosts(write_file(dir, "hosts", text));
        QVERIFY(read.ok);
        QCOMPARE(QByteArray::fromStdString(read.base), base);
    }

    // Lines that read as markers in the base or in a profile are written commented out, so reading
    // the text back neither cuts the block short nor multiplies lines at each read.
    void compose_then_read_back_is_stable_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected_base");
        const QByteArray end = QByteArray(END_MARKER.data(), END_MARKER.size());
        const QByteArray begin = QByteArray(BEGIN_MARKER.data(), BEGIN_MARKER.size());
        QTest::addRow("plain") << QByteArray("127.0.0.1 localhost\n\n# note\n") << QByteArray("10.0.0.1 a.test")
                               << QByteArray("127.0.0.1 localhost\n\n# note\n");
        QTest::addRow("end marker in a profile")
            << QByteArray("127.0.0.1 localhost\n") << "1.1.1.1 a.test\n  " + end + "\n2.2.2.2 b.test"
            << QByteArray("127.0.0.1 localhost\n");
        QTest::addRow("begin marker in a profile")
            << QByteArray("127.0.0.1 localhost\n") << begin + "\n1.1.1.1 a.test" << QByteArray("127.0.0.1 localhost\n");
        // The base is changed once: the marker comes back as a comment. That line no longer equals
        // a marker, so later rounds leave it alone.
        QTest::addRow("end marker in the base")
            << "127.0.0.1 localhost\n" + end + "\n"
            << QByteArray("1.1.1.1 a.test") << "127.0.0.1 localhost\n# " + end + "\n";
        // The three bytes are an ideographic space in UTF-8, which counts as a blank when a line
        // is tested for a marker. The "# " goes to the very start of the line, before that space,
        // and ::1 x behind it stays in the base.
        QTest::addRow("begin marker in the base")
            << "127.0.0.1 localhost\n\xe3\x80\x80" + begin + "\n::1 x\n"
            << QByteArray("1.1.1.1 a.test") << "127.0.0.1 localhost\n# \xe3\x80\x80" + begin + "\n::1 x\n";
    }

    void compose_then_read_back_is_stable()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected_base);
        // Q stands behind P, so a block cut short inside P would also show by Q's line turning up
        // in the base.
        const ProfileList profiles = {enabled_profile("P", content.toStdString()), enabled_profile("Q", "3.3.3.3 q")};
        const std::string text = compose_hosts_text(base.toStdString(), profiles);

        QTemporaryDir dir;
        const HostsRead from_file = parse_system_hosts(write_file(dir, "hosts", text));
        QVERIFY(from_file.ok);
        QCOMPARE(QByteArray::fromStdString(from_file.base), expected_base);
        const std::string from_editor = base_from_editor_text(text);
        QCOMPARE(QByteArray::fromStdString(from_editor), expected_base);

        // A second round changes nothing: no line is added at each read.
        QCOMPARE(compose_hosts_text(from_editor, profiles), text);
        // Commenting out a marker affects the composed text alone; the profile keeps the content
        // it was given.
        QCOMPARE(profile_content(profiles[0]), std::string_view(content.toStdString()));
    }

    // The file reader also ends lines at CR and CRLF: a marker behind one inside a profile or the
    // base must not end or open the block when the file is read back.
    void carriage_returns_do_not_cut_the_block_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("content");
        const QByteArray end = QByteArray(END_MARKER.data(), END_MARKER.size());
        const QByteArray begin = QByteArray(BEGIN_MARKER.data(), BEGIN_MARKER.size());
        // Split at LF only, this marker is the tail of the a.test line and looks harmless. Once
        // the reader turns the CR into a line end, it stands on a line of its own.
        QTest::addRow("CR before the end marker")
            << QByteArray("127.0.0.1 localhost\n") << "10.0.0.1 a.test\r" + end + "\n10.0.0.2 b.test";
        QTest::addRow("CRLF before the end marker")
            << QByteArray("127.0.0.1 localhost\n") << "10.0.0.1 a.test\r\n" + end + "\r\n10.0.0.2 b.test";
        QTest::addRow("lone CR starts a line holding the end marker")
            << QByteArray("127.0.0.1 localhost\n") << "10.0.0.1 a.test\n\r" + end + "\n10.0.0.2 b.test";
        QTest::addRow("CR after the end marker")
            << QByteArray("127.0.0.1 localhost\n") << "10.0.0.1 a.test\n" + end + "\r10.0.0.2 b.test";
        QTest::addRow("begin marker behind CR")
            << QByteArray("127.0.0.1 localhost\n") << "10.0.0.1 a.test\r  " + begin + " \r10.0.0.2 b.test";
        QTest::addRow("end marker behind CR in the base") << "127.0.0.1 localhost\r" + end + "\r::1 x\n"
                                                          << QByteArray("10.0.0.1 a.test");
        QTest::addRow("begin marker behind CR in the base") << "127.0.0.1 localhost\r" + begin + "\r\n::1 x\n"
                                                            << QByteArray("10.0.0.1 a.test");
    }

    void carriage_returns_do_not_cut_the_block()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, content);
        const ProfileList profiles = {enabled_profile("P", content.toStdString()), enabled_profile("Q", "3.3.3.3 q")};
        QTemporaryDir dir;
        check_read_back(&dir, base.toStdString(), profiles);
        // A failure inside the helper does not leave this slot by itself.
        if (QTest::currentTestFailed())
            return;
        // The issue's case: nothing of the block ever reaches the base text.
        const HostsRead read = read_back(&dir, compose_hosts_text(base.toStdString(), profiles));
        // In the rows with a marker in the content, b.test comes after it, and Q's address comes
        // after all of P. These are the lines that would end up in the base if the block closed
        // too early.
        QVERIFY(read.base.find("b.test") == std::string::npos);
        QVERIFY(read.base.find("3.3.3.3") == std::string::npos);
        // The profile's own bytes are written as they are, apart from the "# " before a marker.
        const std::string text = compose_hosts_text(base.toStdString(), profiles);
        // Applies to rows whose content has a CR right after a.test; for the others the second
        // half is true. It shows that line ends are normalized for finding markers, not in what is
        // written.
        QVERIFY(text.find("10.0.0.1 a.test\r") != std::string::npos || !content.contains("a.test\r"));
    }

    // Random bases, contents and names built from line breaks of every kind, markers and blanks.
    void random_texts_read_back_as_composed()
    {
        // Multi-byte characters are whole pieces, so any mix of them stays valid UTF-8, which the
        // file reader insists on. The last piece is the control character U+0085, next line.
        const std::vector<std::string> pieces = {
            "10.0.0.1 a.test",         "::1 b", "\r", "\n", "\r\n",         "\n\r", std::string(END_MARKER),
            std::string(BEGIN_MARKER), " ",     "\t", "#",  "\xe3\x80\x80", "x",    "\xc2\x85"};
        // The fixed seed makes runs repeatable with the same compiler and standard library. The
        // distributions may give other numbers elsewhere.
        std::mt19937 random(20261216);
        // Captures the generator by reference, so each call moves it on. The result has 0 to most
        // pieces and may be empty.
        auto text = [&](int most) {
            std::string out;
            const int count = std::uniform_int_distribution<int>(0, most)(random);
            for (int i = 0; i < count; ++i)
                out += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            return out;
        };
        QTemporaryDir dir;
        for (int round = 0; round < 3000; ++round) {
            ProfileList profiles;
            const int count = std::uniform_int_distribution<int>(0, 3)(random);
            for (int i = 0; i < count; ++i) {
                // The order in which the two texts are drawn is up to the compiler, so the same
                // round may hold other texts in another build.
                Profile p = make_profile(text(3), text(12));
                // Three of the four values switch the profile on, so blocks are frequent while
                // disabled profiles still occur between others.
                set_profile_checked(p, std::uniform_int_distribution<int>(0, 3)(random) != 0);
                profiles.push_back(std::move(p));
            }
            const std::string base = text(10);
            // Rounds 0, 50 and so on up to 2950, 60 in all, go through a real file; the others use
            // the quick path on the text.
            check_read_back(round % 50 == 0 ? &dir : nullptr, base, profiles);
            // Prints the inputs of the failing round, so that it can be turned into a row of its
            // own, and stops there instead of going through the remaining rounds.
            if (QTest::currentTestFailed()) {
                qWarning() << "round" << round << "base" << QByteArray::fromStdString(base);
                for (const Profile& p : profiles)
                    qWarning() << "profile" << QByteArray::fromStdString(p.dump());
                return;
            }
        }
    }

    void hosts_file_with_windows_line_ends()
    {
        QTemporaryDir dir;
        // CRLF counts as one line end and a lone CR as one too, so this gives three lines with no
        // empty one between them.
        const std::string path = write_file(dir, "hosts", "127.0.0.1 localhost\r\n::1 x\rfoo\r\n");
        const HostsRead read = parse_system_hosts(path);
        QVERIFY(read.ok);
        QCOMPARE(read.base, std::string("127.0.0.1 localhost\n::1 x\nfoo\n"));
    }

    // Only a file that is not there reads as an empty base (nothing in it can be lost); every other
    // failure keeps the error line, which blocks syncing.
    void unreadable_hosts_file_gives_the_error_line()
    {
        QTemporaryDir dir;
        const std::string missing = dir.filePath("missing").toStdString();
        HostsRead read = parse_system_hosts(missing);
        QVERIFY(read.ok);
        QCOMPARE(read.error, std::string());
        QCOMPARE(read.base, std::string());

        const std::string folder = dir.path().toStdString();
        // The path exists but is a folder. Finding the text with rfind() at position 0 tests for a
        // prefix, so more may follow the message.
        read = parse_system_hosts(folder);
        QVERIFY(!read.ok);
        QVERIFY2(read.error.rfind("[Errno 21] Is a directory", 0) == 0, read.error.c_str());
        // The base then holds the error as a line starting with "#", which is a comment in a hosts
        // file.
        QCOMPARE(read.base, "# Error loading " + folder + ": " + read.error + "\n");

        // Nothing exists at this path either, but its parent is a plain file. That is a different
        // error from a missing file and must not read as an empty base.
        const std::string below_a_file = write_file(dir, "plain", "x") + "/hosts";
        read = parse_system_hosts(below_a_file);
        QVERIFY(!read.ok);
        QVERIFY2(read.error.rfind("[Errno 20] Not a directory", 0) == 0, read.error.c_str());

        // The byte 0xff cannot occur in UTF-8. One such line fails the whole read: the valid first
        // line is not kept, and the base is the error line alone.
        const std::string invalid = write_file(dir, "invalid", "127.0.0.1 ok\n\xff\xfe bad\n");
        read = parse_system_hosts(invalid);
        QVERIFY(!read.ok);
        QVERIFY(read.error.find("UTF-8") != std::string::npos);
        QCOMPARE(read.base, "# Error loading " + invalid + ": " + read.error + "\n");
    }
};

QTEST_GUILESS_MAIN(HostsDocumentTest)
#include "core_hosts_document_test.moc"
