// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Quoting of the helper's path for the shell and for AppleScript, the launcher that runs it, which
// helper files it agrees to elevate, and how it reports the end of its child.

#include "tests/writer/writer_test_support.h"
#include "writer/client/helper_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace corvane::writer;

namespace {

// Undoes the AppleScript string literal of `do shell script "..." with administrator privileges`,
// failing on any double quote that would end the literal early.
std::optional<std::string> applescript_command(const std::string& statement)
{
    const std::string prefix = "do shell script \"";
    const std::string suffix = "\" with administrator privileges";
    // The length test comes before the compare, so the subtraction there cannot wrap round, and a
    // statement so short that prefix and suffix would overlap is turned down.
    if (statement.rfind(prefix, 0) != 0 || statement.size() < prefix.size() + suffix.size() ||
        statement.compare(statement.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string literal = statement.substr(prefix.size(), statement.size() - prefix.size() - suffix.size());
    std::string command;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        // Escaped characters are consumed together with their backslash further down, so a double
        // quote seen here is a bare one.
        if (literal[i] == '"')
            return std::nullopt;
        if (literal[i] == '\\') {
            if (++i == literal.size())
                return std::nullopt;
        }
        command += literal[i];
    }
    return command;
}

// Waits for the launcher child to end, polling as the window does.
std::optional<LauncherExit> wait_for_exit(HelperLauncher& launcher)
{
    // At most 1000 polls with 10 ms between them, so a child that never ends costs about ten
    // seconds and gives nullopt. The exit must be kept when it arrives, because a later poll no
    // longer returns it.
    for (int i = 0; i < 1000; ++i) {
        if (std::optional<LauncherExit> exit = launcher.poll_exit())
            return exit;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Used as the user id and as the group id alike.
constexpr uid_t NOBODY = 65534;

// Runs body as a plain user: as root in a child switched to uid and gid 65534, otherwise right here.
// Returns body's answer: empty when all went well, else what went wrong.
std::string as_plain_user(const std::function<std::string()>& body)
{
    // Without root, body runs in the test process itself, so an environment variable it sets stays
    // set afterwards. In the root case such changes end with the child.
    if (::geteuid() != 0)
        return body();
    // The pipe is the child's only way to hand its answer back: after the fork, what body writes
    // to captured variables changes only the child's copy.
    int report[2];
    if (::pipe(report) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::string answer;
        // The order matters: dropping the extra groups and changing the group both need root,
        // which setuid gives up for good.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            answer = "cannot become uid 65534";
        else
            answer = body();
        // The child then leaves through _exit, so the exit handlers and buffered output it
        // inherited from the test runner are not run or flushed a second time.
        [[maybe_unused]] const ssize_t written = ::write(report[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string answer;
    char buffer[512];
    // The read returns 0 only when no write end is open any more, which is why the parent closes
    // its own copy first. Reading comes before waitpid because a child with an answer larger than
    // the pipe's buffer would block in write while the parent waited for it.
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, std::size_t(count));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

// A folder that uid 65534 may enter and write, holding a fake pkexec that logs its arguments and
// exits with exit_code after printing output.
QString fake_pkexec_folder(const QTemporaryDir& dir, int exit_code, const QByteArray& output)
{
    const QString folder = dir.path();
    const QString log = dir.filePath("pkexec.log");
    // The log exists and is empty from the start, so a pkexec that was never run shows up as an
    // empty log. Its mode is opened up because the script appends to it as the plain user.
    test::write_file(log, "");
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    ::chmod(QFile::encodeName(log).constData(), 0666);
    const QString program = dir.filePath("pkexec");
    // Each argument is followed by a bar, so the arguments --server and 501 are logged as
    // --server|501|. The output text is used as the shell printf's format inside single quotes: a
    // backslash and n become a newline there, and the text must hold no single quote or stray
    // percent sign.
    test::write_file(program, "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log.toUtf8() + "'\nprintf '" + output +
                                  "' >&2\nexit " + QByteArray::number(exit_code) + "\n");
    ::chmod(QFile::encodeName(program).constData(), 0755);
    return folder;
}

// Runs the line through sh -c and returns standard output alone. A shell that fails to start or
// takes more than ten seconds gives a fixed text instead, which makes a caller's comparison fail.
QByteArray run_shell(const std::string& command_line)
{
    QProcess shell;
    shell.start("/bin/sh", {"-c", QString::fromStdString(command_line)});
    if (!shell.waitForFinished(10000))
        return "(shell did not finish)";
    return shell.readAllStandardOutput();
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table of
// rows for the test of the same name. The static helper sits outside the slots section so that it
// is not taken for a test.
class LaunchTextTest final : public QObject {
    Q_OBJECT

private slots:
    void shellQuoteExact_data();
    void shellQuoteExact();
    void quotingSurvivesTheShell_data();
    void quotingSurvivesTheShell();
    void statementRunsThatVeryPath_data();
    void statementRunsThatVeryPath();
    void launcherRunsThatVeryPath();
    void directLaunchHasAFixedEnvironment();
    void launcherReportsMissingProgram();
    void plainUserElevatesOnlyRootOnlyFiles();
    void rootOnlyPath_data();
    void rootOnlyPath();
    void exitText_data();
    void exitText();
    void ownExecutablePath();

private:
    static void add_awkward_names();
};

void LaunchTextTest::shellQuoteExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::addRow("plain") << "/opt/corvane/bin/corvane"
                           << "'/opt/corvane/bin/corvane'";
    // A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds
    // \' and opens it again: it's becomes 'it'\''s'. The text here ends in a quote, hence the
    // three quotes at the end of the result.
    QTest::addRow("single quotes") << "it's 'here'"
                                   << "'it'\\''s '\\''here'\\'''";
    QTest::addRow("left alone inside quotes") << "a \"b\" $c `d` \\e"
                                              << "'a \"b\" $c `d` \\e'";
    // Without the pair of quotes an empty text would vanish from the command line instead of being
    // an empty argument.
    QTest::addRow("empty") << ""
                           << "''";
}

void LaunchTextTest::shellQuoteExact()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(QString::fromStdString(shell_quote(text.toStdString())), quoted);
}

// Shared by the shell test, which takes each name as plain text, and the statement test, which
// takes it as a path below a temporary folder. The slashes therefore also put awkward characters
// into folder names.
void LaunchTextTest::add_awkward_names()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("blank") << "My Apps/corvane app";
    QTest::addRow("single quote") << "it's/cor'vane";
    QTest::addRow("double quote") << "say \"hi\"/corvane";
    // Left unquoted, or put in double quotes, this would expand a variable and run a command.
    QTest::addRow("dollar") << "$HOME/$(id)/corvane";
    QTest::addRow("backquote") << "`id`/corvane";
    // The name ends in a backslash, which would swallow the closing quote of the AppleScript
    // literal if it were not doubled.
    QTest::addRow("backslash") << "back\\slash\\/corvane\\";
    QTest::addRow("all at once") << "a b'c\"d$e`f\\g'\\\"/x $'`\"\\";
    QTest::addRow("non-ASCII") << "程序 🚀/corvane";
}

void LaunchTextTest::quotingSurvivesTheShell_data()
{
    add_awkward_names();
}

void LaunchTextTest::quotingSurvivesTheShell()
{
    QFETCH(QString, name);
    const std::string text = name.toStdString();
    // The %s format adds no newline and interprets nothing in its argument, so the output must
    // match the name byte for byte.
    QCOMPARE(run_shell("printf '%s' " + shell_quote(text)), QByteArray::fromStdString(text));
}

void LaunchTextTest::statementRunsThatVeryPath_data()
{
    add_awkward_names();
}

// The statement, unwrapped as AppleScript would, runs the program at that path with the switch and id.
void LaunchTextTest::statementRunsThatVeryPath()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(name);
    // The name may contain folders of its own, as in My Apps/corvane app, and they must exist
    // before the file is written.
    QVERIFY(QDir().mkpath(QFileInfo(program).path()));
    const QString log = dir.filePath("ran.log");
    // The script logs the path it was started by and then its arguments, each followed by a bar,
    // so a path split at a blank or changed by an expansion cannot match.
    test::write_file(program, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + log.toUtf8() + "'\n");
    // A script has to be readable as well as executable, because the interpreter opens the file
    // itself.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Two layers of quoting are undone in turn: the AppleScript literal here, then the shell's
    // quoting when the command is run.
    const std::optional<std::string> command = applescript_command(osascript_statement(program.toStdString(), 501));
    QVERIFY(command.has_value());
    run_shell(*command);
    QCOMPARE(test::read_file(log), program.toUtf8() + "|--server|501|");
}

void LaunchTextTest::launcherRunsThatVeryPath()
{
    if (::geteuid() != 0)
        QSKIP("as a plain user the launcher goes through pkexec, which needs an administrator prompt");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath("a b'c\"d$e`f\\g corvane");
    const QString log = dir.filePath("ran.log");
    // The script writes to standard output, then the log, then standard error, and ends with 3, so
    // one run shows the arguments, the order of both streams and the exit status.
    test::write_file(program, "#!/bin/sh\necho \"to the pipe\"\nprintf '%s|' \"$0\" \"$@\" > '" + log.toUtf8() +
                                  "'\necho \"to the other pipe\" >&2\nexit 3\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ElevatedLauncher launcher(program.toStdString(), 4321);
    const LaunchResult launched = launcher.launch();
    QVERIFY2(launched.kind == LaunchResult::Kind::started, launched.reason.c_str());
    QVERIFY(launched.route == LaunchRoute::direct);
    QVERIFY(!launched.asks_for_password());
    // The launch returns without waiting for the script, so the log is compared repeatedly until
    // it matches or the time runs out.
    QTRY_COMPARE(test::read_file(log), program.toUtf8() + "|--server|4321|");

    // Both streams arrive in the order written, with the exit status, and the child is reaped.
    const std::optional<LauncherExit> exit = wait_for_exit(launcher);
    QVERIFY(exit.has_value());
    QCOMPARE(exit->code, 3);
    QVERIFY(!exit->signalled);
    QCOMPARE(QByteArray::fromStdString(exit->output), QByteArray("to the pipe\nto the other pipe\n"));
    // An exit is handed out once; polling again after that gives nothing.
    QVERIFY(!launcher.poll_exit().has_value());
    // A child still running would make this call return 0, so -1 with ECHILD rules out a live
    // child as well as an unreaped one.
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);  // no child left to reap: no zombie
    QCOMPARE(errno, ECHILD);
}

// A window started as root through pkexec carries PKEXEC_UID (and whatever else its caller set); the
// helper it starts directly gets a fixed environment instead.
void LaunchTextTest::directLaunchHasAFixedEnvironment()
{
    if (::geteuid() != 0)
        QSKIP("as a plain user the launcher goes through pkexec, which sets the environment itself");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath("corvane");
    const QString log = dir.filePath("env.log");
    test::write_file(program, "#!/bin/sh\nenv > '" + log.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Both variables are set in this process, where a child that simply inherited the environment
    // would pick them up.
    qputenv("PKEXEC_UID", "1000");
    qputenv("CORVANE_TEST_LEAK", "from the window");
    // The guard also runs when a failed check returns from the test early, so the variables do not
    // reach later tests.
    auto restore = qScopeGuard([] {
        qunsetenv("PKEXEC_UID");
        qunsetenv("CORVANE_TEST_LEAK");
    });

    ElevatedLauncher launcher(program.toStdString(), 0);
    QVERIFY(launcher.launch().kind == LaunchResult::Kind::started);
    // The script has to end before its log is read, or the list of variables could be incomplete.
    const std::optional<LauncherExit> exit = wait_for_exit(launcher);
    QVERIFY(exit.has_value());
    QCOMPARE(exit->code, 0);
    QStringList environment = QString::fromUtf8(test::read_file(log)).split('\n', Qt::SkipEmptyParts);
    // Only a PWD naming the current folder is dropped; one with another value stays in the list
    // and fails the comparison.
    environment.removeAll(QStringLiteral("PWD=") + QDir::currentPath());  // the shell adds its own
    environment.removeIf([](const QString& entry) { return entry.startsWith("SHLVL=") || entry.startsWith("_="); });
    // The order of environment entries carries no meaning, so both lists are sorted before they
    // are compared.
    environment.sort();
    QStringList expected;
    for (const std::string& entry : ElevatedLauncher::helper_environment())
        expected << QString::fromStdString(entry);
    expected.sort();
    QCOMPARE(environment, expected);
    // The comparison alone would pass if the fixed environment itself named PKEXEC_UID, so that is
    // ruled out separately.
    QVERIFY(expected.filter("PKEXEC_UID").isEmpty());
}

void LaunchTextTest::launcherReportsMissingProgram()
{
    if (::geteuid() != 0)
        QSKIP("as a plain user the launcher starts pkexec, which exists here");
    // The missing file is reported by launch itself, not by a later poll: the result is failed,
    // with the system's error in its reason, and there is no exit to collect.
    ElevatedLauncher launcher("/nonexistent/corvane", 1000);
    const LaunchResult launched = launcher.launch();
    QVERIFY(launched.kind == LaunchResult::Kind::failed);
    QCOMPARE(QString::fromStdString(launched.reason),
             QString("cannot start /nonexistent/corvane: [Errno 2] No such file or directory"));
    QVERIFY(!launcher.poll_exit().has_value());
}

// As a plain user, a helper file that the user could replace is never handed to pkexec; a root-only
// one is, and a dismissed prompt comes back as such.
void LaunchTextTest::plainUserElevatesOnlyRootOnlyFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The doubled backslash leaves a backslash and n in the text, which the script's printf turns
    // into a newline.
    const QString path_folder =
        fake_pkexec_folder(dir, 126, "Error executing command as another user: Request dismissed\\n");
    const QString log = dir.filePath("pkexec.log");
    const QString user_file = dir.filePath("corvane");
    test::write_file(user_file, "#!/bin/sh\n");
    ::chmod(QFile::encodeName(user_file).constData(), 0777);
    const std::string search_path = path_folder.toStdString() + ":/usr/bin:/bin";

    const std::string refused = as_plain_user([&]() -> std::string {
        ::setenv("PATH", search_path.c_str(), 1);
        ElevatedLauncher launcher(user_file.toStdString(), ::getuid());
        const LaunchResult launched = launcher.launch();
        if (launched.kind != LaunchResult::Kind::needs_installed_helper)
            return "a user-writable helper was launched: " + launched.reason;
        // Either wording will do. When the tests run as root the file belongs to root and its mode
        // is at fault; otherwise it belongs to the user running them as well.
        if (launched.reason.find("writable by others") == std::string::npos &&
            launched.reason.find("not root") == std::string::npos)
            return "unexpected reason: " + launched.reason;
        return {};
    });
    QVERIFY2(refused.empty(), refused.c_str());
    // The empty log shows that pkexec was not started at all, beyond the launcher saying that it
    // refused.
    QCOMPARE(test::read_file(log), QByteArray());

    // Links are resolved first, since /bin or the program itself may be a link, and the log is
    // later compared with this very path.
    const std::string trusted = QFileInfo("/bin/true").canonicalFilePath().toStdString();
    const std::string dismissed = as_plain_user([&]() -> std::string {
        ::setenv("PATH", search_path.c_str(), 1);
        ElevatedLauncher launcher(trusted, ::getuid());
        const LaunchResult launched = launcher.launch();
        // The launch counts as started as soon as pkexec runs; the dismissed prompt shows only in
        // the exit collected afterwards.
        if (launched.kind != LaunchResult::Kind::started || launched.route != LaunchRoute::pkexec ||
            !launched.asks_for_password())
            return "a root-only helper was not handed to pkexec: " + launched.reason;
        const std::optional<LauncherExit> exit = wait_for_exit(launcher);
        if (!exit || exit->code != 126)
            return "pkexec's exit status was lost";
        return launcher_exit_text(*exit) ==
                       "The administrator prompt was dismissed, so the background helper did not start"
                   ? std::string()
                   : "unexpected text: " + launcher_exit_text(*exit);
    });
    QVERIFY2(dismissed.empty(), dismissed.c_str());
    // The id must be the one body ran under: 65534 when root switched to it in a child, otherwise
    // the user's own. As root the log reads as the path followed by |--server|65534|.
    QCOMPARE(QString::fromUtf8(test::read_file(log)), QString::fromStdString(trusted) + "|--server|" +
                                                          QString::number(::geteuid() == 0 ? NOBODY : ::getuid()) +
                                                          "|");
}

void LaunchTextTest::rootOnlyPath_data()
{
    QTest::addColumn<QString>("layout");
    // The %1 stands for the temporary folder, whose name is known only when the test runs. An
    // empty problem means the path must be accepted.
    QTest::addColumn<QString>("problem");
    // layout: the folder's and the file's owner and mode, "-" for root 0755.
    QTest::addRow("root-owned 0755 chain") << "-"
                                           << "";
    QTest::addRow("folder owned by a user") << "folder-user"
                                            << "the folder %1 belongs to uid 65534, not root";
    QTest::addRow("folder writable by its group") << "folder-0775"
                                                  << "the folder %1 is writable by its group";
    QTest::addRow("folder writable by others") << "folder-0757"
                                               << "the folder %1 is writable by others";
    QTest::addRow("file owned by a user") << "file-user"
                                          << "the file %1/corvane belongs to uid 65534, not root";
    QTest::addRow("file writable by others") << "file-0777"
                                             << "the file %1/corvane is writable by others";
    // The problem names the folder the link leads to, so checking only the folders that hold the
    // link would miss it.
    QTest::addRow("link into a user's folder") << "link"
                                               << "the folder %1/user belongs to uid 65534, not root";
    QTest::addRow("missing") << "missing"
                             << "[Errno 2] No such file or directory: '%1/corvane'";
}

void LaunchTextTest::rootOnlyPath()
{
    QFETCH(QString, layout);
    QFETCH(QString, problem);
    if (::geteuid() != 0)
        QSKIP("needs root to give files to root and to other users");
    // Beside the test program, under folders that belong to root, not under the shared /tmp.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/root-only-XXXXXX");
    QVERIFY(dir.isValid());
    // Walks from the parent of the temporary folder up to /, where the loop ends. A folder on the
    // way that is not root's, or that its group or others can write, would be a problem of its own
    // beside the one the row sets up, so the test is skipped.
    for (QString folder = QFileInfo(QFileInfo(dir.path()).canonicalFilePath()).path();;
         folder = QFileInfo(folder).path()) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != 0 ||
            (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            QSKIP(qPrintable("the build folder is not root-only from " + folder + " up"));
        if (folder == "/")
            break;
    }
    // The expected texts are filled in with the resolved path, so a link in the build path cannot
    // make them differ.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QByteArray folder_bytes = QFile::encodeName(folder);
    const QByteArray file = QFile::encodeName(folder + "/corvane");
    // A temporary folder starts out private to its owner. Each row begins from 0755 for folder and
    // file, and then changes the one thing it is about.
    QCOMPARE(::chmod(folder_bytes.constData(), 0755), 0);
    if (layout != "missing") {
        test::write_file(folder + "/corvane", "#!/bin/sh\n");
        QCOMPARE(::chmod(file.constData(), 0755), 0);
    }
    if (layout == "folder-user")
        QCOMPARE(::chown(folder_bytes.constData(), NOBODY, NOBODY), 0);
    if (layout == "folder-0775")
        QCOMPARE(::chmod(folder_bytes.constData(), 0775), 0);
    if (layout == "folder-0757")
        QCOMPARE(::chmod(folder_bytes.constData(), 0757), 0);
    if (layout == "file-user")
        QCOMPARE(::chown(file.constData(), NOBODY, NOBODY), 0);
    // This mode lets both the group and others write, and the expected text names others, so that
    // finding has to come before the group's.
    if (layout == "file-0777")
        QCOMPARE(::chmod(file.constData(), 0777), 0);
    QString checked = folder + "/corvane";
    if (layout == "link") {
        // The link itself sits in a root-only folder; what it points into does not.
        QVERIFY(QDir(folder).mkdir("user"));
        // The target file stays root's with mode 0755, which leaves the owner of its folder as the
        // only thing wrong.
        test::write_file(folder + "/user/corvane", "#!/bin/sh\n");
        QCOMPARE(::chmod(QFile::encodeName(folder + "/user/corvane").constData(), 0755), 0);
        QCOMPARE(::chown(QFile::encodeName(folder + "/user").constData(), NOBODY, NOBODY), 0);
        QVERIFY(QFile::link(folder + "/user/corvane", folder + "/link"));
        checked = folder + "/link";
    }

    const std::optional<std::string> reason = not_root_only_reason(checked.toStdString());
    // No reason and an empty problem both become an empty string. The problem is filled in only
    // when there is one, because arg warns about a text without a place marker.
    QCOMPARE(QString::fromStdString(reason.value_or("")), problem.isEmpty() ? QString() : problem.arg(folder));
}

void LaunchTextTest::exitText_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("signalled");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");
    // The table holds routes as plain integers, and exitText turns them back into the enumeration.
    const int direct = int(LaunchRoute::direct);
    const int pkexec = int(LaunchRoute::pkexec);
    const int osascript = int(LaunchRoute::osascript);
    // Status 126 is enough by itself here: the output is empty. The next row has status 127, which
    // the following rows share with other failures, so there the wording must decide.
    QTest::addRow("pkexec dismissed")
        << pkexec << false << 126 << ""
        << "The administrator prompt was dismissed, so the background helper did not start";
    QTest::addRow("pkexec dismissed, 127 wording")
        << pkexec << false << 127 << "Error executing command as another user: Request dismissed\n"
        << "The administrator prompt was dismissed, so the background helper did not start";
    const QString no_agent =
        "No authentication agent is running to show the administrator prompt: start one, then press Try again (Ctrl+R)";
    QTest::addRow("pkexec without agent")
        << pkexec << false << 127 << "Error executing command as another user: No authentication agent found.\n"
        << no_agent;
    // pkexec 122 with no agent and no controlling terminal, as from a menu.
    QTest::addRow("pkexec 122 without agent or terminal")
        << pkexec << false << 127
        << "Error creating textual authentication agent: Error opening current controlling terminal for the process "
           "(`/dev/tty'): No such device or address\n"
        << no_agent;
    QTest::addRow("pkexec not authorized")
        << pkexec << false << 127
        << "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n"
        << "Administrator rights were refused (not authorized), so the background helper did not start";
    // The closing lines are the same as in the terminal prompt row below; only the cookie message
    // there tells the two apart, so it must take precedence over "Not authorized".
    QTest::addRow("pkexec 122 wrong password")
        << pkexec << false << 127
        << "polkit-agent-helper-1: pam_authenticate failed: Authentication failure\n"
           "==== AUTHENTICATION FAILED ====\n"
           "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n"
        << "Administrator rights were refused (not authorized), so the background helper did not start";
    // pkexec 122's own terminal prompt (a window started from a terminal) takes the right password, and
    // polkit then refuses it.
    QTest::addRow("pkexec 122 terminal prompt fault")
        << pkexec << false << 127
        << "polkit-agent-helper-1: error response to PolicyKit daemon: GDBus.Error:org.freedesktop.PolicyKit1.Error."
           "Failed: No session for cookie\n==== AUTHENTICATION FAILED ====\n"
           "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n"
        << "pkexec's terminal prompt failed (No session for cookie): start an authentication agent, then press Try "
           "again (Ctrl+R)";
    // The output mentions an authentication agent but not a missing one, so it must get the
    // general text with status and output, not the advice to start an agent.
    QTest::addRow("pkexec 122 caller's agent passed over")
        << pkexec << false << 127
        << "Error registering local authentication agent: GDBus.Error:org.freedesktop.PolicyKit1.Error.Failed: An "
           "authentication agent already exists for the given subject\n"
        << "pkexec could not start the background helper (exit status 127): Error registering local authentication "
           "agent: GDBus.Error:org.freedesktop.PolicyKit1.Error.Failed: An authentication agent already exists for "
           "the given subject";
    QTest::addRow("pkexec other") << pkexec << false << 127 << "pkexec must be setuid root\n"
                                  << "pkexec could not start the background helper (exit status 127): pkexec must be "
                                     "setuid root";
    // The line starting with "Corvane helper: " is picked out from among other output, and its
    // remainder is shown in place of the general pkexec text.
    QTest::addRow("helper's own reason wins")
        << pkexec << false << 1
        << "noise\nCorvane helper: cannot listen on /tmp/corvane_socket: [Errno 98] Address in use\n"
        << "The background helper stopped: cannot listen on /tmp/corvane_socket: [Errno 98] Address in use";
    QTest::addRow("helper refused the caller")
        << direct << false << 2 << "Corvane helper: the user id 0 does not match PKEXEC_UID 1000\n"
        << "The background helper stopped: the user id 0 does not match PKEXEC_UID 1000";
    // Both osascript rows end with status 1, so only the output separates a cancelled prompt from
    // another error.
    QTest::addRow("osascript cancelled")
        << osascript << false << 1 << "0:53: execution error: User canceled. (-128)\n"
        << "The administrator prompt was cancelled, so the background helper did not start";
    QTest::addRow("osascript other") << osascript << false << 1 << "execution error: something (-1)\n"
                                     << "osascript could not start the background helper (ended with exit status 1): "
                                        "execution error: something (-1)";
    QTest::addRow("helper stopped normally") << pkexec << false << 0 << ""
                                             << "The background helper has stopped";
    // For a child ended by a signal, code holds the signal number instead of an exit status.
    QTest::addRow("killed") << direct << true << 9 << ""
                            << "The background helper was ended by signal 9";
    // The blank lines and spaces around the output are trimmed before it is added to the message.
    QTest::addRow("unexplained exit") << direct << false << 4 << "\n  last words  \n\n"
                                      << "The background helper ended with exit status 4: last words";
}

void LaunchTextTest::exitText()
{
    QFETCH(int, route);
    QFETCH(bool, signalled);
    QFETCH(int, code);
    QFETCH(QString, output);
    QFETCH(QString, text);
    const LauncherExit exit{LaunchRoute(route), signalled, code, output.toStdString()};
    QCOMPARE(QString::fromStdString(launcher_exit_text(exit)), text);
}

void LaunchTextTest::ownExecutablePath()
{
    // The expected path has its links resolved, so starting the test through a link must still
    // give the real file.
    QCOMPARE(QString::fromStdString(own_executable_path()),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

// Creates a QCoreApplication without any GUI, which the application path calls above depend on.
QTEST_GUILESS_MAIN(LaunchTextTest)
#include "tst_launch_text.moc"
