// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// corvanectl's parts in-process: the command line, the check before root is asked to run a helper,
// the words for a launcher that ended, the name rules and the hosts file comparison.

#include "cli/command_line.h"
#include "cli/hosts_diff.h"
#include "cli/installed_helper.h"
#include "cli/launcher_failure.h"
#include "cli/name_rules.h"
#include "cli/verb_table.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::cli;

// Calls corvanectl's parts directly and compares what they return, without starting corvanectl or
// writing /etc/hosts. The launcher and name tests are tables: a _data() slot adds the rows, and
// the slot of the same name runs once for each row and reads its columns by name. The other tests
// check a few inputs made by hand. The tests share no members, so none relies on another having
// run first.
Q_DECLARE_METATYPE(std::vector<std::string>)

class CliPartsTest final : public QObject {
    Q_OBJECT

private slots:
    void switchesStandAnywhere();
    void everyVerbHasARunnerAndAHelpLine();
    void onlyRootOnlyFilesAreRunAsRoot();
    void launcherFailuresAreToldApart_data();
    void launcherFailuresAreToldApart();
    void namesAreTrimmedAndSingleLine_data();
    void namesAreTrimmedAndSingleLine();
    void hostsComparisonNamesTheLinesThatDiffer();
};

void CliPartsTest::switchesStandAnywhere()
{
    // The switch stands between verb and operand and must not be counted among the operands: only
    // "Dev" is left.
    ParsedCommandLine parsed = parse_command_line({"enable", "--yes", "Dev"});
    QVERIFY(parsed.invocation);
    QVERIFY(parsed.invocation->yes);
    QCOMPARE(parsed.invocation->operands, (std::vector<std::string>{"Dev"}));

    // After "--" a profile may be named like a switch; "-" alone is standard input.
    parsed = parse_command_line({"add", "--", "--yes", "-"});
    QVERIFY(parsed.invocation);
    QCOMPARE(parsed.invocation->operands, (std::vector<std::string>{"--yes", "-"}));

    // --help wins over a missing operand.
    parsed = parse_command_line({"rename", "--help"});
    QVERIFY(parsed.invocation && parsed.invocation->help);
    QVERIFY(parse_command_line({"help"}).general_help);
    // The operand "f" is enough for import, so the option is the one mistake there is to report.
    QCOMPARE(parse_command_line({"import", "f", "--yes"}).usage_error, std::string("'import' has no option '--yes'"));
}

// The command line accepts exactly the verbs of the table, so a row without a runner would fail only
// when someone calls that verb.
void CliPartsTest::everyVerbHasARunnerAndAHelpLine()
{
    QVERIFY(!all_verbs().empty());
    const std::string_view help = general_help();
    for (const VerbSpec& verb : all_verbs()) {
        const std::string name(verb.name);
        QVERIFY2(verb.run != nullptr, name.c_str());
        // Compares addresses, not names: the lookup must return this very row, so two rows of one
        // name would fail for at least one of them.
        QCOMPARE(find_verb(verb.name), &verb);
        // The line feed ends the match, so the synopsis must run to the end of its help line; a
        // line that goes on after it does not count.
        QVERIFY2(help.find("corvanectl " + std::string(verb.synopsis) + "\n") != std::string_view::npos, name.c_str());
        QVERIFY2(verb.synopsis.substr(0, verb.name.size()) == verb.name, name.c_str());
    }
    QVERIFY(find_verb("no-such-verb") == nullptr);
}

// pkexec would run this file as root: anyone able to change it or a folder above it could take root.
void CliPartsTest::onlyRootOnlyFilesAreRunAsRoot()
{
    // Needs a system where /bin/sh and the folders above it are root's alone; the error text is
    // printed if they are not.
    QVERIFY2(check_root_only_path("/bin/sh").has_value(), corvane::error_text(check_root_only_path("/bin/sh")).c_str());

    QTemporaryDir dir;  // under /tmp, which everyone may write
    const QString file = dir.filePath("corvane");
    QFile(file).open(QIODevice::WriteOnly);
    ::chmod(file.toUtf8().constData(), 0755);
    // With 0755 neither group nor others may write the file itself, so the refusal has to come
    // from its owner or from a folder above it.
    const Status in_tmp = check_root_only_path(file.toStdString());
    QVERIFY(!in_tmp.has_value());
    QVERIFY2(corvane::error_text(in_tmp).find("can be changed by users other than root") != std::string::npos,
             corvane::error_text(in_tmp).c_str());

    // Root's own file beside this test, in a tree only root may change (as root, in a root-owned
    // build tree), is refused once its group may write it.
    const std::string folder = QCoreApplication::applicationDirPath().toStdString();
    const std::string own = folder + "/corvane-root-only-check";
    QFile(QString::fromStdString(own)).open(QIODevice::WriteOnly);
    ::chmod(own.c_str(), 0755);
    // The file passes with 0755 first. Then only the group's write bit is added (0775), so the
    // refusal that follows can have no other cause.
    if (check_root_only_path(own).has_value()) {
        ::chmod(own.c_str(), 0775);
        QVERIFY(!check_root_only_path(own).has_value());
    } else {
        qInfo("this build tree is not root's alone; the group-writable case is not checked here");
    }
    ::unlink(own.c_str());
    // A path that cannot be examined counts as refused, not as passed.
    QVERIFY(!check_root_only_path("/nonexistent/corvane").has_value());
    QVERIFY(!check_root_only_path("/bin").has_value());  // not a regular file
}

// pkexec 122's exit statuses and words, each with the reason corvanectl gives after "was not written: ".
void CliPartsTest::launcherFailuresAreToldApart_data()
{
    QTest::addColumn<bool>("signalled");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason");
    const QString not_authorized =
        "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n";
    // Status 126 decides alone: the output is empty here.
    QTest::addRow("dismissed") << false << 126 << ""
                               << "the administrator prompt was dismissed";
    // Status 127 stands for several causes, so in the rows that have it the words of the output
    // must tell them apart.
    QTest::addRow("dismissed, 127 wording")
        << false << 127 << "Error executing command as another user: Request dismissed\n"
        << "the administrator prompt was dismissed";
    QTest::addRow("wrong password") << false << 127
                                    << "polkit-agent-helper-1: pam_authenticate failed: Authentication failure\n" +
                                           not_authorized
                                    << "administrator rights were refused (not authorized)";
    QTest::addRow("no agent, no terminal")
        << false << 127
        << "Error creating textual authentication agent: Error opening current controlling terminal for the process "
           "(`/dev/tty'): No such device or address\n"
        << "no administrator prompt could be shown: no polkit authentication agent is running and there is no "
           "terminal to ask on (run it from a terminal, or start an agent)";
    // Another wording of the same cause, which must lead to the same reason as the row above.
    QTest::addRow("no agent found")
        << false << 127 << "Error executing command as another user: No authentication agent found.\n"
        << "no administrator prompt could be shown: no polkit authentication agent is running and there is no "
           "terminal to ask on (run it from a terminal, or start an agent)";
    // This output also ends with the not-authorized words of the wrong password row. The session
    // message has to win over them, or the user would be told of a refusal that was not the cause.
    QTest::addRow("pkexec's own terminal prompt")
        << false << 127
        << "polkit-agent-helper-1: error response to PolicyKit daemon: GDBus.Error:org.freedesktop.PolicyKit1.Error."
           "Failed: No session for cookie\n" +
               not_authorized
        << "pkexec's own terminal prompt failed (No session for cookie): corvanectl asks on a terminal through "
           "pkttyagent (package polkitd); install it, or start an authentication agent";
    // The helper's prefix "Corvane helper: " is dropped and the rest passed on; the exit status 1
    // is not mentioned.
    QTest::addRow("helper's own reason")
        << false << 1 << "Corvane helper: cannot listen on /tmp/corvane_socket: [Errno 98] Address in use\n"
        << "the helper stopped: cannot listen on /tmp/corvane_socket: [Errno 98] Address in use";
    // Words that fit no known cause are passed on together with the exit status.
    QTest::addRow("pkexec otherwise") << false << 127 << "pkexec must be setuid root\n"
                                      << "pkexec could not start the helper (ended with exit status 127): pkexec "
                                         "must be setuid root";
    // Status 0 is a failure too: a helper that ends before it answers has written nothing it could
    // report.
    QTest::addRow("helper ended quietly") << false << 0 << ""
                                          << "the helper ended before it answered";
    // With signalled set, code is the signal's number and not an exit status.
    QTest::addRow("helper killed") << true << 9 << ""
                                   << "the helper was ended by signal 9";
}

void CliPartsTest::launcherFailuresAreToldApart()
{
    QFETCH(bool, signalled);
    QFETCH(int, code);
    QFETCH(QString, output);
    QFETCH(QString, reason);
    const writer::LauncherExit exit{writer::LaunchRoute::pkexec, signalled, code, output.toStdString()};
    QCOMPARE(QString::fromStdString(launcher_failure_reason(exit)), reason);
}

void CliPartsTest::namesAreTrimmedAndSingleLine_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("name");  // empty: refused
    QTest::newRow("trimmed") << QByteArray("  Dev \t") << QByteArray("Dev");
    // U+3000 takes three bytes in UTF-8, so trimming has to work on characters; cutting ASCII
    // blanks alone would leave it.
    QTest::newRow("ideographic space trimmed") << QByteArray("\u3000开发\u3000") << QByteArray("开发");
    QTest::newRow("inner blanks kept") << QByteArray("Dev  A") << QByteArray("Dev  A");
    QTest::newRow("blank") << QByteArray(" \t ") << QByteArray();
    QTest::newRow("line feed") << QByteArray("a\nb") << QByteArray();
    QTest::newRow("carriage return") << QByteArray("a\rb") << QByteArray();
    QTest::newRow("escape") << QByteArray("a\x1b[31mb") << QByteArray();
    // U+0085 is a line break and a control character outside ASCII (bytes C2 85), which a check of
    // single bytes below 0x20 would let through.
    QTest::newRow("next line U+0085") << QByteArray("a\u0085b") << QByteArray();
    // The byte 0xFF occurs in no valid UTF-8 text.
    QTest::newRow("not UTF-8") << QByteArray("a\xff") << QByteArray();
}

void CliPartsTest::namesAreTrimmedAndSingleLine()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, name);
    std::string result;
    const Status checked = checked_profile_name(answer.toStdString(), result);
    // An empty expected name means that the answer is refused; the result is compared only when it
    // was accepted.
    QCOMPARE(checked.has_value(), !name.isEmpty());
    if (checked.has_value())
        QCOMPARE(QByteArray::fromStdString(result), name);
}

void CliPartsTest::hostsComparisonNamesTheLinesThatDiffer()
{
    QVERIFY(compare_hosts("a\nb\n", "a\nb\n").same_text);

    // The same lines in another order: the text differs although no line is missing or unexpected,
    // so same_text cannot be worked out from the two lists.
    const HostsDifference moved = compare_hosts("a\nb\n", "b\na\n");
    QVERIFY(!moved.same_text);
    QVERIFY(moved.missing.empty() && moved.unexpected.empty());

    // A repeated line counts as often as it stands.
    const HostsDifference d = compare_hosts("x\ny\ny\nz\n", "x\ny\nw\nz\n");
    QCOMPARE(d.missing.size(), std::size_t(1));
    QCOMPARE(d.missing[0].number, std::size_t(3));
    QCOMPARE(d.missing[0].text, std::string("y"));
    QCOMPARE(d.unexpected.size(), std::size_t(1));
    QCOMPARE(d.unexpected[0].number, std::size_t(3));
    QCOMPARE(d.unexpected[0].text, std::string("w"));
}

// Makes the QCoreApplication that applicationDirPath() needs, without asking for a display.
QTEST_GUILESS_MAIN(CliPartsTest)
#include "tst_cli_parts.moc"
