#include "constants.h"
#include "hosts_document.h"
#include "profile.h"
#include "text.h"

#include <QtTest>

#include <fstream>
#include <string>

using namespace corvane;

namespace {

Profile enabled_profile(std::string name, std::string content)
{
    Profile p = make_profile(std::move(name), std::move(content));
    set_profile_checked(p, true);
    return p;
}

const std::string BLOCK_HEAD = std::string(BEGIN_MARKER) + "\n" + std::string(MANAGED_BLOCK_NOTICE) + "\n";
const std::string BLOCK_TAIL = std::string(END_MARKER) + "\n";

std::string write_file(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

class HostsDocumentTest final : public QObject {
    Q_OBJECT

private slots:
    void compose_lays_out_base_and_block()
    {
        QCOMPARE(compose_hosts_text("", {}), std::string("\n"));
        QCOMPARE(compose_hosts_text("\n\n  127.0.0.1 localhost\n\n", {make_profile("Off", "1.1.1.1 off.test")}),
                 std::string("127.0.0.1 localhost\n"));

        QCOMPARE(compose_hosts_text("", {enabled_profile("Empty", "")}),
                 "\n\n" + BLOCK_HEAD + "# [Profile: Empty]\n\n#\n" + BLOCK_TAIL);

        const ProfileList profiles = {enabled_profile("Dev", "\n10.0.0.1 api.test\n"),
                                      make_profile("Off", "1.1.1.1 off.test"), enabled_profile("Two", "  a\n\n  b  ")};
        QCOMPARE(compose_hosts_text("127.0.0.1 localhost\n", profiles),
                 "127.0.0.1 localhost\n\n" + BLOCK_HEAD + "# [Profile: Dev]\n10.0.0.1 api.test\n#\n" +
                     "# [Profile: Two]\na\n\n  b\n#\n" + BLOCK_TAIL);
    }

    void compose_keeps_line_breaks_out_of_the_header()
    {
        const std::string text = compose_hosts_text("", {enabled_profile("a\nb\r\nc", "x")});
        QVERIFY(text.find("# [Profile: a b  c]\nx\n#\n") != std::string::npos);
    }

    void profile_checked_reads_like_a_truth_test_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("true") << QByteArray("true") << true;
        QTest::addRow("false") << QByteArray("false") << false;
        QTest::addRow("null") << QByteArray("null") << false;
        QTest::addRow("one") << QByteArray("1") << true;
        QTest::addRow("zero") << QByteArray("0") << false;
        QTest::addRow("zero float") << QByteArray("0.0") << false;
        QTest::addRow("text") << QByteArray("\"no\"") << true;
        QTest::addRow("empty text") << QByteArray("\"\"") << false;
        QTest::addRow("empty list") << QByteArray("[]") << false;
        QTest::addRow("list") << QByteArray("[0]") << true;
    }

    void profile_checked_reads_like_a_truth_test()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, enabled);
        Profile p = Profile::parse(R"({"id": "x", "name": "n", "checked": )" + value.toStdString() + "}");
        QCOMPARE(profile_checked(p), enabled);
        QCOMPARE(profile_checked(Profile::parse(R"({"id": "x"})")), false);
    }

    void block_is_taken_apart_data()
    {
        QTest::addColumn<QByteArray>("editor_text");
        QTest::addColumn<QByteArray>("base");
        const QByteArray begin = QByteArray(BEGIN_MARKER.data(), BEGIN_MARKER.size());
        const QByteArray end = QByteArray(END_MARKER.data(), END_MARKER.size());
        QTest::addRow("block dropped") << "a\n\n" + begin + "\nx\n" + end + "\nb\n" << QByteArray("a\n\nb\n");
        QTest::addRow("indented markers with trailing blanks") << "a\n  " + begin + " \t\nx\n\t" + end + "  \n"
                                                               << QByteArray("a\n");
        QTest::addRow("no end marker") << "a\n" + begin + "\nx\ny" << QByteArray("a\n");
        QTest::addRow("stray end marker") << "a\n" + end + "\nb" << QByteArray("a\nb\n");
        QTest::addRow("blank ends trimmed, inner blanks kept")
            << QByteArray("\n \n a\n\n b \n\n") << QByteArray("a\n\n b\n");
        QTest::addRow("nothing left") << "\n" + begin + "\nx\n" + end << QByteArray("");
    }

    void block_is_taken_apart()
    {
        QFETCH(QByteArray, editor_text);
        QFETCH(QByteArray, base);
        QCOMPARE(QByteArray::fromStdString(base_from_editor_text(editor_text.toStdString())), base);

        const std::string text = editor_text.toStdString();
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
        QTest::addRow("end marker in the base")
            << "127.0.0.1 localhost\n" + end + "\n"
            << QByteArray("1.1.1.1 a.test") << "127.0.0.1 localhost\n# " + end + "\n";
        QTest::addRow("begin marker in the base")
            << "127.0.0.1 localhost\n\xe3\x80\x80" + begin + "\n::1 x\n"
            << QByteArray("1.1.1.1 a.test") << "127.0.0.1 localhost\n# \xe3\x80\x80" + begin + "\n::1 x\n";
    }

    void compose_then_read_back_is_stable()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected_base);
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
        QCOMPARE(profile_content(profiles[0]), std::string_view(content.toStdString()));
    }

    void hosts_file_with_windows_line_ends()
    {
        QTemporaryDir dir;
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
        read = parse_system_hosts(folder);
        QVERIFY(!read.ok);
        QVERIFY2(read.error.rfind("[Errno 21] Is a directory", 0) == 0, read.error.c_str());
        QCOMPARE(read.base, "# Error loading " + folder + ": " + read.error + "\n");

        const std::string below_a_file = write_file(dir, "plain", "x") + "/hosts";
        read = parse_system_hosts(below_a_file);
        QVERIFY(!read.ok);
        QVERIFY2(read.error.rfind("[Errno 20] Not a directory", 0) == 0, read.error.c_str());

        const std::string invalid = write_file(dir, "invalid", "127.0.0.1 ok\n\xff\xfe bad\n");
        read = parse_system_hosts(invalid);
        QVERIFY(!read.ok);
        QVERIFY(read.error.find("UTF-8") != std::string::npos);
        QCOMPARE(read.base, "# Error loading " + invalid + ": " + read.error + "\n");
    }
};

QTEST_GUILESS_MAIN(HostsDocumentTest)
#include "core_hosts_document_test.moc"
