// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Elevation with the real programs: corvanectl run by a throw-away user from a pseudo-terminal, with
// pkexec and pkttyagent as installed and polkitd on a private system bus, and the window's launcher
// started from no terminal. Root only: everything happens in a private mount namespace, where the user
// exists only in copies of the account files mounted over /etc/passwd, /etc/shadow and /etc/group,
// /etc/hosts is a throw-away file and /run/dbus a fresh folder.

#include "core/base/constants.h"
#include "core/store/profile.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"
#include "writer/client/helper_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace corvane;

namespace {

// Whether the program on the terminal reads without echo, as a password prompt does; on Linux the
// controlling side of a pseudo-terminal reports the other side's settings.
bool echo_is_off(int terminal)
{
    termios settings{};
    return ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) == 0;
}

constexpr const char* NAMESPACE_MARK = "CORVANE_ELEVATION_TEST_NAMESPACE";
const QString HOSTS = QString::fromUtf8(HOSTS_FILE.data(), HOSTS_FILE.size());
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n";

constexpr uid_t TESTER = 4242;
constexpr const char* TESTER_NAME = "corvane-tester";
constexpr const char* PASSWORD = "elevation-test";
// crypt(3) of PASSWORD (openssl passwd -6 -salt corvanetest), so the test needs no hashing tool.
constexpr const char* PASSWORD_HASH =
    "$6$corvanetest$emmoMGgayCW0zq5Jmc0So0p97sBOZ1OYGb.k1HCWVz88Jti2VFaVj5iu8o9C2jVYJ1N81PhdW8GQnODlBDLRT.";
// Debian's polkit rules take the members of this group as administrators.
constexpr const char* ADMIN_GROUP = "sudo";

// The installed programs: root's, under the namespace's own /var/lib, which only root can change.
const QString INSTALLED = "/var/lib/corvane-test/bin";
const char* const DEV_ID = "11111111-1111-4111-8111-111111111111";
const std::string DEV_CONTENT = "10.0.0.1 api.test\n";

QString namespace_problem;

QString first_existing(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// A copy of an account file with lines added, mounted over the original; owner and mode as before.
QString overlay_account_file(const QString& name, const std::function<QByteArray(QByteArray)>& edit)
{
    const QString original = "/etc/" + name;
    const QString copy = "/tmp/accounts/" + name;
    QFile in(original);
    if (!in.open(QIODevice::ReadOnly))
        return "cannot read " + original;
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(edit(in.readAll())) < 0 || !out.flush())
        return "cannot write " + copy;
    out.close();
    struct stat info {};
    const QByteArray copy_path = QFile::encodeName(copy);
    if (::stat(QFile::encodeName(original).constData(), &info) != 0 ||
        ::chown(copy_path.constData(), info.st_uid, info.st_gid) != 0 ||
        ::chmod(copy_path.constData(), info.st_mode & 07777) != 0)
        return "cannot give " + copy + " the owner and mode of " + original;
    if (::mount(copy_path.constData(), QFile::encodeName(original).constData(), nullptr, MS_BIND, nullptr) != 0)
        return "cannot mount over " + original;
    return {};
}

QByteArray with_tester_in_admin_group(QByteArray groups)
{
    QList<QByteArray> lines = groups.split('\n');
    for (QByteArray& line : lines) {
        if (line.startsWith(QByteArray(ADMIN_GROUP) + ':'))
            line += (line.endsWith(':') ? "" : ",") + QByteArray(TESTER_NAME);
    }
    return lines.join('\n') + QByteArray(TESTER_NAME) + ":x:" + QByteArray::number(TESTER) + ":\n";
}

bool wait_until(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool polkit_on_the_bus()
{
    QProcess ask;
    ask.start("dbus-send", {"--system", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.PolicyKit1"});
    return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
}

// Processes whose real user is the tester: none may outlive a command.
QStringList tester_processes()
{
    QStringList found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toInt(&number);
        QFile status("/proc/" + entry + "/status");
        if (!number || !status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        if (text.contains("\nUid:\t" + QByteArray::number(TESTER) + "\t"))
            found << QString::fromUtf8(text.left(text.indexOf('\n')));
    }
    return found;
}

struct Outcome {
    int code = -1;
    QByteArray err;
    QByteArray terminal;  // what the terminal showed
    int prompts = 0;
};

}  // namespace

class TerminalElevationTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void terminalCommandAsksOnceAndWrites_data();
    void terminalCommandAsksOnceAndWrites();
    void windowWithoutAgentSaysSo();

private:
    QString stage();
    Outcome run_as_tester(const QStringList& args, bool on_terminal, const QByteArray& answer);

    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> polkitd_;
    std::unique_ptr<QTemporaryDir> home_;
};

void TerminalElevationTest::initTestCase()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable("runs pkexec for a throw-away user: " + namespace_problem));
    const QStringList needed = {"pkexec", "pkttyagent", "dbus-daemon", "dbus-send"};
    for (const QString& program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(program + " is not installed (packages pkexec, polkitd and dbus)"));
    }
    if (first_existing({"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd"}).isEmpty())
        QSKIP("polkitd is not installed (package polkitd)");
    if (!QFileInfo("/run/dbus").isDir())
        QSKIP("there is no /run/dbus to mount a private system bus on");
    const QString problem = stage();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The tester, a system bus with polkitd, and the installed programs, all inside the namespace.
QString TerminalElevationTest::stage()
{
    if (!QDir().mkpath("/tmp/accounts") || ::chmod("/tmp/accounts", 0700) != 0)
        return "cannot create /tmp/accounts";
    const QByteArray home_folder = "/tmp/home-of-tester";
    const QByteArray id = QByteArray::number(TESTER);
    for (const QString& problem : {overlay_account_file("passwd",
                                                        [&](QByteArray text) {
                                                            return text + TESTER_NAME + ":x:" + id + ":" + id +
                                                                   ":Tester:" + home_folder + ":/bin/sh\n";
                                                        }),
                                   overlay_account_file("shadow",
                                                        [](QByteArray text) {
                                                            return text + TESTER_NAME + ":" + PASSWORD_HASH +
                                                                   ":19000:0:99999:7:::\n";
                                                        }),
                                   overlay_account_file("group", with_tester_in_admin_group)}) {
        if (!problem.isEmpty())
            return problem;
    }

    if (::mount("tmpfs", "/run/dbus", "tmpfs", 0, "mode=0755") != 0)
        return "cannot mount a tmpfs on /run/dbus";
    bus_ = std::make_unique<QProcess>();
    bus_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus_->start("dbus-daemon", {"--system", "--nofork", "--nopidfile"});
    if (!bus_->waitForStarted() || !wait_until([] { return QFileInfo::exists("/run/dbus/system_bus_socket"); }))
        return "the private system bus did not start";
    polkitd_ = std::make_unique<QProcess>();
    polkitd_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    polkitd_->start(first_existing({"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd"}), {"--no-debug"});
    if (!polkitd_->waitForStarted() || !wait_until(polkit_on_the_bus))
        return "polkitd did not come up on the private system bus";

    if (!QDir().mkpath(INSTALLED))
        return "cannot create " + INSTALLED;
    for (const QString& program : {QString(CORVANE_EXECUTABLE), QString(CORVANECTL_EXECUTABLE)}) {
        const QString installed = INSTALLED + "/" + QFileInfo(program).fileName();
        if (!QFile::copy(program, installed) || ::chmod(QFile::encodeName(installed).constData(), 0755) != 0)
            return "cannot install " + installed;
    }
    return {};
}

void TerminalElevationTest::cleanupTestCase()
{
    for (std::unique_ptr<QProcess>* process : {&polkitd_, &bus_}) {
        if (*process) {
            (*process)->kill();
            (*process)->waitForFinished();
        }
    }
}

void TerminalElevationTest::init()
{
    QFile hosts(HOSTS);
    QVERIFY(hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(hosts.write(ORIGINAL_HOSTS), ORIGINAL_HOSTS.size());
    hosts.close();

    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    const QString store = home_->filePath(".local/share/Corvane/data.json");
    QVERIFY(QDir().mkpath(QFileInfo(store).path()));
    Profile dev = make_profile("Dev", DEV_CONTENT);
    dev["id"] = DEV_ID;
    QVERIFY(ProfileStore(store.toStdString()).save({dev}).has_value());
    QDirIterator files(home_->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    QCOMPARE(::chown(QFile::encodeName(home_->path()).constData(), TESTER, TESTER), 0);
    while (files.hasNext())
        QCOMPARE(::chown(QFile::encodeName(files.next()).constData(), TESTER, TESTER), 0);
}

// Runs the installed corvanectl as the tester, in a session of its own: with the pseudo-terminal as its
// controlling terminal and standard input, answering each password prompt there with `answer`; or with
// no terminal at all, as from a menu or a cron job.
Outcome TerminalElevationTest::run_as_tester(const QStringList& args, bool on_terminal, const QByteArray& answer)
{
    Outcome outcome;
    int terminal = -1;
    QByteArray terminal_name;
    if (on_terminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 || ::ptsname(terminal) == nullptr)
            return outcome;
        terminal_name = ::ptsname(terminal);
    }

    QProcess process;
    QProcessEnvironment env;
    env.insert("HOME", home_->path());
    env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.insert("LC_ALL", "C");
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([terminal_name] {
        ::setsid();
        if (!terminal_name.isEmpty()) {
            // The first terminal a session leader opens becomes its controlling terminal.
            const int tty = ::open(terminal_name.constData(), O_RDWR);
            if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0 || ::dup2(tty, STDIN_FILENO) < 0)
                ::_exit(101);
            ::close(tty);
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(TESTER) != 0 || ::setuid(TESTER) != 0)
            ::_exit(100);
    });
    process.start(INSTALLED + "/corvanectl", args);
    if (!process.waitForStarted(10000))
        return outcome;
    if (!on_terminal)
        process.closeWriteChannel();

    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (terminal >= 0) {
            pollfd ready{terminal, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t count = ::read(terminal, buffer, sizeof buffer);
                if (count > 0)
                    outcome.terminal.append(buffer, count);
            }
            while (outcome.terminal.count("Password:") > outcome.prompts) {
                // The agent prints its prompt before it turns echo off, and turning it off discards
                // what was typed already: a person types once the prompt waits, and so does this.
                if (!echo_is_off(terminal))
                    break;
                ++outcome.prompts;
                const QByteArray line = answer + "\n";
                if (::write(terminal, line.constData(), std::size_t(line.size())) != line.size())
                    qWarning("could not type the answer");
            }
        }
        if (process.waitForFinished(20) || process.state() == QProcess::NotRunning)
            break;
        if (timer.elapsed() > 60000) {
            process.kill();
            process.waitForFinished();
            break;
        }
    }
    if (terminal >= 0)
        ::close(terminal);
    outcome.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    outcome.err = process.readAllStandardError();
    return outcome;
}

void TerminalElevationTest::terminalCommandAsksOnceAndWrites_data()
{
    QTest::addColumn<bool>("on_terminal");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<QByteArray>("reason");  // what the one line on standard error says went wrong
    QTest::addRow("right password") << true << QByteArray(PASSWORD) << 0 << 1 << QByteArray();
    QTest::addRow("wrong password") << true << QByteArray("not-the-password") << 1 << 1
                                    << QByteArray(": administrator rights were refused (not authorized). ");
    QTest::addRow("no terminal, no agent")
        << false << QByteArray() << 1 << 0
        << QByteArray(": no administrator prompt could be shown: no polkit authentication agent is running and "
                      "there is no terminal to ask on (run it from a terminal, or start an agent). ");
}

// From a plain terminal with no desktop agent, a writing command asks for the password once, on the
// terminal, and writes; a wrong password and a missing prompt are each named as such. No process of
// the user, its text agent included, outlives the command.
void TerminalElevationTest::terminalCommandAsksOnceAndWrites()
{
    QFETCH(bool, on_terminal);
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    QFETCH(int, prompts);
    QFETCH(QByteArray, reason);

    const Outcome outcome = run_as_tester({"enable", "Dev"}, on_terminal, answer);
    const QByteArray shown = "terminal:\n" + outcome.terminal + "\nstandard error:\n" + outcome.err;
    QVERIFY2(outcome.code == code, shown.constData());
    QVERIFY2(outcome.prompts == prompts, shown.constData());
    QFile hosts(HOSTS);
    QVERIFY(hosts.open(QIODevice::ReadOnly));
    const QByteArray written = hosts.readAll();
    if (code == 0) {
        QVERIFY2(outcome.err.isEmpty(), shown.constData());
        QVERIFY2(written.startsWith(ORIGINAL_HOSTS) &&
                     written.contains("# [Profile: Dev]\n" + QByteArray::fromStdString(DEV_CONTENT)),
                 written.constData());
    } else {
        QVERIFY2(outcome.err.startsWith("corvanectl: ") && outcome.err.contains(reason) && outcome.err.count('\n') == 1,
                 shown.constData());
        QCOMPARE(written, ORIGINAL_HOSTS);
    }
    QVERIFY2(wait_until([] { return tester_processes().isEmpty(); }, 5000), qPrintable(tester_processes().join(", ")));
}

// The window started from a menu has no terminal; with no agent, pkexec 122 tries a terminal prompt
// anyway and says so in its own words. The status text names the missing agent and the cure.
void TerminalElevationTest::windowWithoutAgentSaysSo()
{
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::string text = "cannot become the tester";
        if (::setsid() >= 0 && ::setgroups(0, nullptr) == 0 && ::setgid(TESTER) == 0 && ::setuid(TESTER) == 0) {
            writer::ElevatedLauncher launcher((INSTALLED + "/corvane").toStdString(), TESTER);
            const writer::LaunchResult launched = launcher.launch();
            text = launched.reason;
            std::optional<writer::LauncherExit> exit;
            for (int i = 0; launched.kind == writer::LaunchResult::Kind::started && !exit && i < 3000; ++i) {
                exit = launcher.poll_exit();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (exit)
                text = writer::launcher_exit_text(*exit);
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, count);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    QCOMPARE(QString::fromUtf8(text),
             QString("No authentication agent is running to show the administrator prompt: start one, then press "
                     "Try again (Ctrl+R)"));
}

int main(int argc, char** argv)
{
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    TerminalElevationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminal_elevation.moc"
