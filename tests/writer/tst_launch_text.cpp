// Quoting of the helper's path for the shell and for AppleScript, and the launcher that runs it.

#include "helper_launcher.h"
#include "writer_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace corvane::writer;

namespace {

// Undoes the AppleScript string literal of `do shell script "..." with administrator privileges`,
// failing on any double quote that would end the literal early.
std::optional<std::string> applescript_command(const std::string& statement)
{
    const std::string prefix = "do shell script \"";
    const std::string suffix = "\" with administrator privileges";
    if (statement.rfind(prefix, 0) != 0 || statement.size() < prefix.size() + suffix.size() ||
        statement.compare(statement.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string literal = statement.substr(prefix.size(), statement.size() - prefix.size() - suffix.size());
    std::string command;
    for (std::size_t i = 0; i < literal.size(); ++i) {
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

QByteArray run_shell(const std::string& command_line)
{
    QProcess shell;
    shell.start("/bin/sh", {"-c", QString::fromStdString(command_line)});
    if (!shell.waitForFinished(10000))
        return "(shell did not finish)";
    return shell.readAllStandardOutput();
}

}  // namespace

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
    void launcherReportsMissingProgram();
    void ownExecutablePath();

private:
    static void add_awkward_names();
};

void LaunchTextTest::shellQuoteExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::addRow("plain") << "/opt/corvane/bin/corvane" << "'/opt/corvane/bin/corvane'";
    QTest::addRow("single quotes") << "it's 'here'" << "'it'\\''s '\\''here'\\'''";
    QTest::addRow("left alone inside quotes") << "a \"b\" $c `d` \\e" << "'a \"b\" $c `d` \\e'";
    QTest::addRow("empty") << "" << "''";
}

void LaunchTextTest::shellQuoteExact()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(QString::fromStdString(shell_quote(text.toStdString())), quoted);
}

void LaunchTextTest::add_awkward_names()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("blank") << "My Apps/corvane app";
    QTest::addRow("single quote") << "it's/cor'vane";
    QTest::addRow("double quote") << "say \"hi\"/corvane";
    QTest::addRow("dollar") << "$HOME/$(id)/corvane";
    QTest::addRow("backquote") << "`id`/corvane";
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
    QVERIFY(QDir().mkpath(QFileInfo(program).path()));
    const QString log = dir.filePath("ran.log");
    test::write_file(program, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + log.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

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
    test::write_file(program, "#!/bin/sh\necho \"to the pipe\"\nprintf '%s|' \"$0\" \"$@\" > '" + log.toUtf8() +
                                  "'\necho \"to the other pipe\" >&2\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ElevatedLauncher launcher(program.toStdString(), 4321);
    const corvane::Status launched = launcher.launch();
    QVERIFY2(launched.ok(), launched.error().c_str());
    QTRY_COMPARE(test::read_file(log), program.toUtf8() + "|--server|4321|");
}

void LaunchTextTest::launcherReportsMissingProgram()
{
    if (::geteuid() != 0)
        QSKIP("as a plain user the launcher starts pkexec, which exists here");
    ElevatedLauncher launcher("/nonexistent/corvane", 1000);
    const corvane::Status launched = launcher.launch();
    QVERIFY(!launched.ok());
    QCOMPARE(QString::fromStdString(launched.error()),
             QString("cannot start /nonexistent/corvane: [Errno 2] No such file or directory"));
}

void LaunchTextTest::ownExecutablePath()
{
    QCOMPARE(QString::fromStdString(own_executable_path()),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

QTEST_GUILESS_MAIN(LaunchTextTest)
#include "tst_launch_text.moc"
