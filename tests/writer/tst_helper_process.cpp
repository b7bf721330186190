// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real executable as the helper, run as root inside a private mount namespace: /tmp is a fresh
// tmpfs and /etc/hosts a throw-away file mounted over the machine's, so nothing real is touched.

#include "core/base/constants.h"
#include "tests/support/private_namespace.h"
#include "tests/writer/writer_test_support.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_launcher.h"
#include "writer/protocol/local_socket.h"
#include "writer/protocol/protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace corvane::writer;
using corvane::writer::test::description_of;
using corvane::writer::test::outcome_of;
using corvane::writer::test::SendOutcome;

namespace {

// Runs the real executable with --server as a child process and checks what it does to /etc/hosts,
// to its socket and to leftovers of earlier runs. main() enters the private namespace first and
// notes in namespace_problem why it could not; initTestCase() then skips the tests before init()
// writes to /etc/hosts. start_helper() returns once the helper answers a probe, client_ sends
// texts and the stop word, and cleanup() ends the processes collected in processes_. The tests
// share one /tmp, /etc and /var/lib, so a test that mounts something has to take it away again.
constexpr const char* NAMESPACE_MARK = "CORVANE_WRITER_TEST_NAMESPACE";
// Built from pointer and length, so no terminating zero is assumed.
const QString SOCKET = QString::fromUtf8(corvane::SOCKET_PATH.data(), corvane::SOCKET_PATH.size());
const QString HOSTS = QString::fromUtf8(corvane::HOSTS_FILE.data(), corvane::HOSTS_FILE.size());
// What init() puts into the hosts file before each row, so a test can tell "left alone" from
// "written".
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n";

// Empty when the test may run; otherwise why not.
QString namespace_problem;
// Bounds a single exchange with the helper, not a whole test.
constexpr std::chrono::milliseconds DEADLINE(20'000);

// A fresh tmpfs on a folder for the life of one test, taken away again afterwards.
class ScopedTmpfs {
public:
    // Keeps the pointer and not a copy, so the path must outlive the object; the callers pass
    // literals.
    ScopedTmpfs(const char* path, const char* options) : path_(path)
    {
        ok_ = ::mount("tmpfs", path, "tmpfs", 0, options) == 0;
    }
    // Unmounts only what this object mounted. After a failed mount, umount2() could take away a
    // mount that stood there before.
    ~ScopedTmpfs()
    {
        // The tests leave their scope before cleanup() kills the helper, which may still have
        // files open here. MNT_DETACH takes the mount out of the tree at once instead of failing
        // as busy.
        if (ok_)
            ::umount2(path_, MNT_DETACH);
    }
    bool ok() const { return ok_; }

private:
    const char* path_;
    bool ok_ = false;
};

QByteArray many_lines(int count, const char* name)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "10.0." + QByteArray::number(i / 250 % 250) + "." + QByteArray::number(i % 250) + " " + name + "-" +
                QByteArray::number(i) + ".test\n";
    return text;
}

// Runs body in a child process with the given user id; returns its exit status.
template <typename Body>
int as_user(uid_t uid, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the uid is given up, the process may no longer change its
        // gid. Status 100 is kept for this failure, apart from the small numbers the bodies
        // return. The child leaves through _exit(), so it does not run the exit handlers and
        // static destructors it inherited from the test program.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 101 stands for a child that did not exit by itself, for example one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace

// Each slot is one story about the helper, run as root; slots with a _data partner run once for
// each of its rows, with init() and cleanup() around every row.
class HelperProcessTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writesThroughTheMountedHostsFile();
    void socketBelongsToTheWindowUser();
    void otherUsersAreTurnedAway();
    void anotherUsersListenerIsNotTheHelper();
    void secondHelperTakesOverThePath();
    void badUidLeavesSocketPathAlone_data();
    void badUidLeavesSocketPathAlone();
    void onlyTheExactFirstSwitchStartsTheHelper_data();
    void onlyTheExactFirstSwitchStartsTheHelper();
    void senderKilledMidTextLeavesTheFileWhole();
    void fullDiskKeepsTheOldText();
    void killAtTheTruncateStepIsFinishedAtNextStart();
    void squattedFolderIsMovedAside();
    void hungFlushCommandIsEnded();
    void overSizeTextIsRefusedAsSuch();
    void systemFolderChecksAndLeftovers();
    void onlyItsOwnLeftoversAreRemovedAtStart();
    void journalFolderThatOnlyRootCanChangeIsUsed_data();
    void journalFolderThatOnlyRootCanChangeIsUsed();

private:
    // Starts the executable without waiting for a helper to answer, for runs that should end by
    // themselves or that meet another helper.
    QProcess* start_program(const QStringList& args, const QProcessEnvironment& environment);
    // The program and prefix allow the helper to be run under another command, as strace is used
    // below.
    QProcess* start_helper(uid_t window_uid, const QString& program = CORVANE_EXECUTABLE,
                           const QStringList& prefix = {});
    QProcessEnvironment environment() const;
    static ino_t socket_inode();

    // The home folder the children are given, so a data folder shows up here and not in the real
    // home.
    std::unique_ptr<QTemporaryDir> home_;
    // Owns the children. The start functions hand out plain pointers, which are good until
    // cleanup().
    std::vector<std::unique_ptr<QProcess>> processes_;
    // Expects a listening process of user 0 and, with no owner given, fits the sockets of helpers
    // started for the test's own user, root.
    const HelperClient client_{std::string(corvane::SOCKET_PATH), 0};
};

void HelperProcessTest::initTestCase()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable(namespace_problem));
}

void HelperProcessTest::init()
{
    test::write_file(HOSTS, ORIGINAL_HOSTS);
    // A killed helper has no chance to remove its socket file, so one from the previous row may
    // still stand here.
    QFile::remove(SOCKET);
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
}

void HelperProcessTest::cleanup()
{
    // A killed child is also waited for, so that no helper of this row can touch the shared files
    // once the next row has begun.
    for (auto& process : processes_) {
        process->kill();
        process->waitForFinished();
    }
    processes_.clear();
}

QProcessEnvironment HelperProcessTest::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home_->path());
    // If it were set, it would lead the data folder away from the home folder where the tests look
    // for it.
    environment.remove("XDG_DATA_HOME");
    // The helper compares its uid argument with this variable; one inherited from the caller of
    // the tests would make it turn down valid arguments.
    environment.remove("PKEXEC_UID");
    environment.remove(NAMESPACE_MARK);
    return environment;
}

QProcess* HelperProcessTest::start_program(const QStringList& args, const QProcessEnvironment& environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(CORVANE_EXECUTABLE, args);
    process->waitForStarted();
    // Moving the unique_ptr does not move the QProcess, so the returned pointers survive the
    // vector growing.
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

// Starts a helper for a window user and waits until it answers a probe or has ended. On failure it
// only warns with the helper's error output and still returns the process; the test's next check
// then fails.
QProcess* HelperProcessTest::start_helper(uid_t window_uid, const QString& program, const QStringList& prefix)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    // The helper's arguments come last. With a prefix the program is the wrapper and the prefix
    // ends in the executable, giving for example strace, its options, the executable, --server, 0.
    process->start(program, prefix + QStringList{"--server", QString::number(window_uid)});
    process->waitForStarted();
    processes_.push_back(std::move(process));
    QProcess* helper = processes_.back().get();
    // The process is root's but the socket file belongs to the window user, so the two expected
    // uids are given separately.
    const HelperClient window(std::string(corvane::SOCKET_PATH), 0, window_uid);
    // Also ends when the process does, so a helper that gives up early does not cost the full 10
    // s.
    if (!QTest::qWaitFor([&] { return window.probe().has_value() || helper->state() == QProcess::NotRunning; },
                         10000) ||
        helper->state() == QProcess::NotRunning)
        qWarning("the helper did not start: %s", helper->readAllStandardError().constData());
    return helper;
}

// Tells which socket file stands at the path, without following a link; 0 means that nothing is
// there.
ino_t HelperProcessTest::socket_inode()
{
    struct stat info {};
    return ::lstat(SOCKET.toUtf8().constData(), &info) == 0 ? info.st_ino : 0;
}

// The bind mount makes /etc/hosts unrenamable, as in containers: it is rewritten in place.
void HelperProcessTest::writesThroughTheMountedHostsFile()
{
    QProcess* helper = start_helper(0);
    QVERIFY(client_.probe().has_value());
    // Starting a helper must leave the hosts file as it is.
    QCOMPARE(test::read_file(HOSTS), ORIGINAL_HOSTS);

    const QByteArray text = "# 此区块由 Corvane 自动管理，请勿手动修改 🚀\n10.0.0.1 bücher.test\n";
    QVERIFY(client_.send_text(text.toStdString(), DEADLINE).has_value());
    QCOMPARE(test::read_file(HOSTS), text);
    // A text that reads like a command is still a text: it lands in the file, and the helper goes
    // on serving until send_stop().
    QVERIFY(client_.send_text("__SHUTDOWN__\n", DEADLINE).has_value());
    QCOMPARE(test::read_file(HOSTS), QByteArray("__SHUTDOWN__\n"));

    client_.send_stop();
    QVERIFY(helper->waitForFinished(10000));
    QCOMPARE(helper->exitCode(), 0);
    // A helper that was asked to stop removes its socket, unlike a killed one.
    QVERIFY(!QFileInfo::exists(SOCKET));
    // Read through its other path too, which shows that the new text went into the mounted file
    // itself.
    QCOMPARE(test::read_file(corvane::test::HOSTS_UNDER_TEST), QByteArray("__SHUTDOWN__\n"));
    // The names begin with a dot, so they are listed only with QDir::Hidden.
    QVERIFY(QDir("/etc").entryList({".corvane-hosts.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void HelperProcessTest::socketBelongsToTheWindowUser()
{
    start_helper(65534);
    struct stat info {};
    QCOMPARE(::lstat(SOCKET.toUtf8().constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // The mask strips the file type and keeps the permission and special bits. Mode 0600 with
    // owner 65534 lets that user connect, although the helper runs as root.
    QCOMPARE(info.st_mode & 07777, 0600u);
    QCOMPARE(info.st_uid, 65534u);
    // The helper keeps nothing in a data folder, so it makes none in the home it was given.
    QVERIFY(!QFileInfo::exists(home_->filePath(".local/share/Corvane")));
}

// A third user cannot reach the socket; even through a socket opened up to everyone the helper
// ignores what that user sends, while the window's own user is served.
void HelperProcessTest::otherUsersAreTurnedAway()
{
    QProcess* helper = start_helper(65534);
    // The client is built inside the child, after the change of user, so it looks at the socket as
    // the window's user would.
    QCOMPARE(as_user(65534,
                     [] {
                         const HelperClient window(std::string(corvane::SOCKET_PATH), 0);
                         return window.send_text("10.5.5.5 window.test\n", DEADLINE).has_value() ? 0 : 1;
                     }),
             0);
    QTRY_COMPARE(test::read_file(HOSTS), QByteArray("10.5.5.5 window.test\n"));

    // Three results tell how far the other user got: 1 no connection, 2 connected but the send
    // failed, 0 everything sent.
    auto send_as_other_user = [] {
        const UniqueFd connection = test::connect_raw(std::string(corvane::SOCKET_PATH));
        if (!connection.valid())
            return 1;
        return send_all(connection.get(), "10.6.6.6 intruder.test\n") == 0 ? 0 : 2;
    };
    // Mode 0600 already stops this user at connect(). The chmod below opens the socket file, so
    // that the helper's own check of the sender is what remains.
    QCOMPARE(as_user(12345, send_as_other_user), 1);
    QCOMPARE(::chmod(SOCKET.toUtf8().constData(), 0666), 0);
    QVERIFY(as_user(12345, send_as_other_user) != 1);  // connected; the send may meet a closed socket

    {
        // Served after the intruder's connection; the socket is no longer the helper's 0600 one, so
        // the window would not connect: send the stop word raw.
        const UniqueFd connection = test::connect_raw(std::string(corvane::SOCKET_PATH));
        QCOMPARE(send_all(connection.get(), STOP_WORD), 0);
    }
    QVERIFY(helper->waitForFinished(10000));
    // Compared after the helper has ended, so the other user's text cannot just be late.
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.5.5.5 window.test\n"));
}

// The path is checked before connecting: another user's socket never receives a byte.
void HelperProcessTest::anotherUsersListenerIsNotTheHelper()
{
    // Two pipes keep the processes in step: the child says on `report` that it is listening and
    // later how many connections it got, and the parent says on `go` when to count.
    int report[2];
    int go[2];
    QCOMPARE(::pipe(report), 0);
    QCOMPARE(::pipe(go), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        ::close(report[0]);
        ::close(go[1]);
        // The group is given up before the user, since setgid() needs the rights that setuid()
        // takes away.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const UniqueFd listener = test::listen_at(std::string(corvane::SOCKET_PATH));
        // Sent once the socket exists; without it the parent could probe a path where nothing
        // stands yet.
        if (::write(report[1], "L", 1) != 1)
            ::_exit(1);
        char byte = 0;
        // Counting waits until the parent has made its attempts, otherwise 0 would prove nothing.
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(1);
        ::fcntl(listener.get(), F_SETFL, O_NONBLOCK);
        int connections = 0;
        // Connections that were already closed still wait in the queue and are counted; each
        // accepted descriptor is closed right away. The listener is non-blocking, so the loop ends
        // on the empty queue.
        while (UniqueFd(::accept(listener.get(), nullptr, nullptr)).valid())
            ++connections;
        const QByteArray count = QByteArray::number(connections);
        ::_exit(::write(report[1], count.constData(), count.size()) > 0 ? 0 : 1);
    }
    ::close(report[1]);
    ::close(go[0]);
    char mark = 0;
    // The parent has closed its own copy of the write end, so a child that ended early gives 0
    // bytes and a failed check instead of a hang.
    QCOMPARE(::read(report[0], &mark, 1), 1);

    const QString expected = "the socket /tmp/corvane_socket belongs to user 65534, not to user 0";
    QCOMPARE(QString::fromStdString(client_.probe().error()), expected);
    QCOMPARE(QString::fromStdString(description_of(client_.send_text("10.7.7.7 secret.test\n", DEADLINE))), expected);
    QCOMPARE(::write(go[1], "G", 1), 1);
    // Zero-filled and read with one byte to spare, so the digits are terminated when the
    // QByteArray is made from them.
    char received[32] = {};
    QVERIFY(::read(report[0], received, sizeof received - 1) > 0);
    ::close(report[0]);
    ::close(go[1]);
    ::waitpid(squatter, nullptr, 0);
    QCOMPARE(QByteArray(received), QByteArray("0"));

    // The other user's process is gone but its socket file still stands at the path; the helper
    // has to take the path over all the same.
    start_helper(0);
    QVERIFY(client_.probe().has_value());
}

void HelperProcessTest::secondHelperTakesOverThePath()
{
    QProcess* first = start_helper(0);
    // Both sockets have the same path, so the inode is what tells them apart.
    const ino_t first_inode = socket_inode();
    // start_helper() would not do here: its probe could be answered by the first helper before the
    // second is ready.
    QProcess* second = start_program({"--server", "0"}, environment());
    // Also true for a moment in which no file stands at the path, since socket_inode() gives 0
    // then. The next line therefore tries again until a text is taken.
    QTRY_VERIFY(socket_inode() != first_inode);
    QVERIFY(QTest::qWaitFor([&] { return client_.send_text("10.8.8.8 second.test\n", DEADLINE).has_value(); }, 10000));
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.8.8.8 second.test\n"));

    // Reaches whoever holds the path now, which is the second helper.
    client_.send_stop();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(SOCKET));
    QCOMPARE(first->state(), QProcess::Running);  // waiting on a socket that no longer has a path
}

void HelperProcessTest::badUidLeavesSocketPathAlone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("pkexecUid");
    // A null string, not an empty one, tells the test to leave PKEXEC_UID unset.
    QTest::addRow("missing") << QStringList{"--server"} << QString();
    QTest::addRow("not a number") << QStringList{"--server", "root"} << QString();
    QTest::addRow("negative") << QStringList{"--server", "-1"} << QString();
    // A uid has 32 bits, so 4294967295 is the largest number it can hold.
    QTest::addRow("too large") << QStringList{"--server", "99999999999"} << QString();
    // The argument is valid by itself; it fails because it differs from the user that pkexec
    // names.
    QTest::addRow("not the pkexec caller") << QStringList{"--server", "0"} << QString("1000");
}

void HelperProcessTest::badUidLeavesSocketPathAlone()
{
    QFETCH(QStringList, args);
    QFETCH(QString, pkexecUid);
    // A file with known content at the path shows whether the helper touched the path before it
    // had checked its arguments.
    test::write_file(SOCKET, "someone's file");
    QProcessEnvironment env = environment();
    if (!pkexecUid.isNull())
        env.insert("PKEXEC_UID", pkexecUid);
    QProcess* helper = start_program(args, env);
    QVERIFY(helper->waitForFinished(10000));
    // A crash would also give a non-zero code, so the normal exit is checked separately.
    QCOMPARE(helper->exitStatus(), QProcess::NormalExit);
    QVERIFY(helper->exitCode() != 0);
    QVERIFY(!helper->readAllStandardError().isEmpty());
    QCOMPARE(test::read_file(SOCKET), QByteArray("someone's file"));
}

// The switch counts only as the first argument and in lower case; the other rows must end up in
// window mode.
void HelperProcessTest::onlyTheExactFirstSwitchStartsTheHelper_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("helper");
    QTest::addRow("first and exact") << QStringList{"--server", "0"} << true;
    QTest::addRow("second") << QStringList{"0", "--server", "0"} << false;
    QTest::addRow("capitals") << QStringList{"--SERVER", "0"} << false;
}

// Without a display the window cannot start; all that matters is that no helper did.
void HelperProcessTest::onlyTheExactFirstSwitchStartsTheHelper()
{
    QFETCH(QStringList, args);
    QFETCH(bool, helper);
    QProcessEnvironment env = environment();
    // With both display variables gone and the xcb platform forced, Qt cannot fall back to another
    // platform, so the window run ends by itself.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess* process = start_program(args, env);
    // A helper keeps running and is recognised by its answer to a probe. The window run is
    // recognised by its end, with no socket left at the path.
    if (helper) {
        QVERIFY(QTest::qWaitFor([&] { return client_.probe().has_value(); }, 10000));
    } else {
        QVERIFY(process->waitForFinished(30000));
        QVERIFY(!QFileInfo::exists(SOCKET));
    }
    // Only the window mode makes the data folder.
    QCOMPARE(QFileInfo(home_->filePath(".local/share/Corvane")).isDir(), !helper);
}

// A window killed while its text was on the way: the helper got the first 219 KB of 2.7 MB.
void HelperProcessTest::senderKilledMidTextLeavesTheFileWhole()
{
    QProcess* helper = start_helper(0);
    const QByteArray text = many_lines(100'000, "user");
    {
        const UniqueFd connection = test::connect_raw(std::string(corvane::SOCKET_PATH));
        QVERIFY(connection.valid());
        // The header announces the size of the whole text, so the helper can tell that the part it
        // gets is incomplete. The cut is at 219 * 1024 = 224256 bytes, header included, and the
        // end of the block closes the connection.
        const std::string frame = frame_header(size_t(text.size())) + text.toStdString();
        QCOMPARE(send_all(connection.get(), std::string_view(frame).substr(0, 219 * 1024)), 0);
    }
    QVERIFY(client_.send_text("10.1.1.1 after.test\n", DEADLINE).has_value());  // served after the cut text
    client_.send_stop();
    QVERIFY(helper->waitForFinished(10000));
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.1.1.1 after.test\n"));
    // The error output is read after the helper has ended, when it is complete.
    QVERIFY2(helper->readAllStandardError().contains("refused a text: the text arrived incomplete"), "no reason given");
}

// The hosts file is a mount point on a nearly full file system: the old text stays whole.
void HelperProcessTest::fullDiskKeepsTheOldText()
{
    QVERIFY(QDir().mkpath("/tmp/small"));
    // Big enough for the old text but not for the new one: 12000 lines come to about 305 KB,
    // against 262144 bytes for the whole file system.
    ScopedTmpfs small("/tmp/small", "size=256k,mode=0755");
    QVERIFY(small.ok());
    const QByteArray old_text = many_lines(3000, "old");  // about 100 KB
    test::write_file("/tmp/small/hosts", old_text);
    // Laid over the hosts file already mounted there, which comes back into view when this mount
    // is taken away.
    QCOMPARE(::mount("/tmp/small/hosts", "/etc/hosts", nullptr, MS_BIND, nullptr), 0);
    // Declared after `small` and so run before its destructor: first the file is taken off
    // /etc/hosts, then its file system goes. It also runs when a check fails.
    auto unmount = qScopeGuard([] { ::umount2("/etc/hosts", MNT_DETACH); });

    start_helper(0);
    const SendResult sent = client_.send_text(many_lines(12'000, "new").toStdString(), DEADLINE);
    // Refused and not failed: the helper lived on and sent back the reason.
    QCOMPARE(outcome_of(sent), SendOutcome::refused);
    QVERIFY2(description_of(sent).find("[Errno 28] No space left on device") != std::string::npos,
             description_of(sent).c_str());
    QVERIFY2(description_of(sent).find("the file was left as it was") != std::string::npos,
             description_of(sent).c_str());
    QCOMPARE(test::read_file(HOSTS), old_text);
    // The failed write must leave the helper serving and enough space for a short text.
    QVERIFY(client_.send_text("10.2.2.2 small.test\n", DEADLINE).has_value());
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.2.2.2 small.test\n"));
}

// Killed (by the tracer) at the step that cuts the file to its new length: new head, old tail. The
// next helper finishes the write from its journal.
void HelperProcessTest::killAtTheTruncateStepIsFinishedAtNextStart()
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        QSKIP("strace is needed to kill the helper at a known step");
    // The old text must be the longer one, 3000 lines against 100, so that cutting the file is a
    // step of its own and its absence can be seen.
    const QByteArray old_text = many_lines(3000, "old");
    test::write_file(HOSTS, old_text);
    const QByteArray new_text = many_lines(100, "new");
    // strace follows the children too and sends SIGKILL when ftruncate is called. The executable
    // closes the prefix, so start_helper() adds --server and the uid behind it.
    QProcess* traced = start_helper(0, "strace",
                                    {"-f", "-qq", "-o", "/dev/null", "-e", "trace=ftruncate", "-e",
                                     "inject=ftruncate:signal=SIGKILL", CORVANE_EXECUTABLE});
    const SendResult sent = client_.send_text(new_text.toStdString(), DEADLINE);
    // The helper died before it could answer, so the client can only report a failure, not a
    // refusal.
    QCOMPARE(outcome_of(sent), SendOutcome::failed);
    QVERIFY(traced->waitForFinished(10000));
    // The new text at the front with the old size shows that the kill came after the writing and
    // before the cut. Without this check the test could pass without a torn file.
    const QByteArray torn = test::read_file(HOSTS);
    QVERIFY2(torn.startsWith(new_text) && torn.size() == old_text.size(), "the kill did not come at the truncate step");

    QFile::remove(SOCKET);
    start_helper(0);
    // start_helper() returns at the first answered probe, so the file must be repaired before the
    // helper begins to serve.
    QCOMPARE(test::read_file(HOSTS), new_text);
    // A finished journal must not stay, or a later start would find it again.
    QVERIFY(QDir("/var/lib/corvane").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void HelperProcessTest::squattedFolderIsMovedAside()
{
    QVERIFY(QDir().mkdir(SOCKET));
    // With a file inside, the folder cannot be removed by a plain rmdir().
    test::write_file(SOCKET + "/theirs", "someone's file");
    QCOMPARE(::chown(SOCKET.toUtf8().constData(), 65534, 65534), 0);
    QProcess* helper = start_helper(0);
    QVERIFY(client_.send_text("10.3.3.3 served.test\n", DEADLINE).has_value());
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.3.3.3 served.test\n"));
    client_.send_stop();
    QVERIFY(helper->waitForFinished(10000));
    QCOMPARE(helper->exitCode(), 0);
    QVERIFY(helper->readAllStandardError().contains("moved the folder standing at /tmp/corvane_socket aside"));
}

// A DNS flush command that never ends (here the first one the helper looks for) is ended.
void HelperProcessTest::hungFlushCommandIsEnded()
{
    // Covers the real folder, so that just the two scripts written below are found in it.
    ScopedTmpfs programs("/usr/local/sbin", "mode=0755");
    QVERIFY(programs.ok());
    for (const char* name : {"/usr/local/sbin/resolvectl", "/usr/local/sbin/nscd"}) {
        test::write_file(name, "#!/bin/sh\nsleep 600\n");
        // A newly written file is not executable, and a script that cannot be started would not
        // hang.
        QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QProcess* helper = start_helper(0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(client_.send_text("10.4.4.4 one.test\n", DEADLINE).has_value());
    QVERIFY(client_.send_text("10.4.4.5 two.test\n", DEADLINE).has_value());
    // Two texts with at most two commands each, every command allowed its full deadline, and 4 s
    // on top for the rest.
    QVERIFY2(timer.elapsed() < 2 * 2 * FLUSH_COMMAND_DEADLINE_MS + 4000, qPrintable(QString::number(timer.elapsed())));
    // Given 10 s, since the helper may still be waiting for a flush command when the stop word
    // comes.
    client_.send_stop(std::chrono::milliseconds(10'000));
    QVERIFY(helper->waitForFinished(10000));
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.4.4.5 two.test\n"));
}

// The window knows the limit and refuses before sending; a sender that does not is told "too large".
void HelperProcessTest::overSizeTextIsRefusedAsSuch()
{
    start_helper(0);
    const SendResult sent = client_.send_text(std::string(MAX_MESSAGE_BYTES + 200 * 1024, 'x'), DEADLINE);
    QCOMPARE(outcome_of(sent), SendOutcome::refused);
    QVERIFY2(description_of(sent).find("the helper takes at most 67108864 bytes") != std::string::npos,
             description_of(sent).c_str());

    // A raw connection goes around the client's own size check, so the answer comes from the
    // helper.
    const UniqueFd connection = test::connect_raw(std::string(corvane::SOCKET_PATH));
    QVERIFY(connection.valid());
    // The header announces 73000000 bytes, above the limit of 67108864, but only 10 follow. The
    // helper has to answer from the announced size, without waiting for the text.
    QCOMPARE(send_all(connection.get(), frame_header(73'000'000) + "0.0.0.0 a\n"), 0);
    char answer[64] = {};
    QVERIFY(::read(connection.get(), answer, sizeof answer - 1) > 0);
    QCOMPARE(QByteArray(answer), QByteArray("too-large 67108864\n"));
    QVERIFY(client_.send_text("10.5.5.5 fits.test\n", DEADLINE).has_value());
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.5.5.5 fits.test\n"));
}

// /etc on a tmpfs of its own: a hosts file that is a link into a user's folder, a dangling link, a
// missing file, leftovers and extended attributes.
void HelperProcessTest::systemFolderChecksAndLeftovers()
{
    // The tmpfs hides the real /etc, and the dynamic loader uses this cache to find the helper's
    // libraries, so it is carried over.
    const QByteArray loader_cache = test::read_file("/etc/ld.so.cache");
    // Also covers the mounted hosts file. Here /etc/hosts is an ordinary file that can be removed,
    // linked and replaced.
    ScopedTmpfs etc("/etc", "mode=0755");
    QVERIFY(etc.ok());
    test::write_file("/etc/ld.so.cache", loader_cache);

    test::write_file("/etc/hosts", "127.0.0.1 localhost\n");
    test::write_file("/etc/.corvane-hosts.4242.1.0", QByteArray(4096, 'x'));
    QProcess* helper = start_helper(0);
    QVERIFY(!QFileInfo::exists("/etc/.corvane-hosts.4242.1.0"));  // removed at start

    QVERIFY(QDir().mkpath("/tmp/user-folder"));
    // Root's own link now leads into a folder that another user controls; that folder is what the
    // refusal has to name.
    QCOMPARE(::chown("/tmp/user-folder", 65534, 65534), 0);
    test::write_file("/tmp/user-folder/hosts", "10.9.9.9 users.test\n");
    QVERIFY(QFile::remove("/etc/hosts"));
    QVERIFY(QFile::link("/tmp/user-folder/hosts", "/etc/hosts"));
    SendResult sent = client_.send_text("10.6.6.6 redirected.test\n", DEADLINE);
    QCOMPARE(outcome_of(sent), SendOutcome::refused);
    QCOMPARE(QString::fromStdString(description_of(sent)),
             QString("refusing to write /etc/hosts: /tmp/user-folder belongs to user 65534 in the shared folder /tmp"));
    // The refusal must come before anything is written through the link.
    QCOMPARE(test::read_file("/tmp/user-folder/hosts"), QByteArray("10.9.9.9 users.test\n"));

    QVERIFY(QFile::remove("/etc/hosts"));
    QVERIFY(QFile::link("/etc/hosts.gone", "/etc/hosts"));
    sent = client_.send_text("10.6.6.7 dangling.test\n", DEADLINE);
    QCOMPARE(QString::fromStdString(description_of(sent)),
             QString("refusing to write /etc/hosts: it is a link to /etc/hosts.gone, which does not exist"));
    // Writing through the dangling link would have created its target.
    QVERIFY(!QFileInfo::exists("/etc/hosts.gone"));

    QVERIFY(QFile::remove("/etc/hosts"));
    QVERIFY(client_.send_text("10.6.6.8 created.test\n", DEADLINE).has_value());
    struct stat info {};
    // Looked at without following links: the new hosts file must be a regular file of root's that
    // everyone can read.
    QCOMPARE(::lstat("/etc/hosts", &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 07777, 0644u);
    QCOMPARE(info.st_uid, 0u);
    QCOMPARE(info.st_gid, 0u);

    const QByteArray label = "system_u:object_r:net_conf_t:s0";
    // Set by hand on the file the helper has just made, to see whether the next write keeps it.
    // The length leaves out the terminating zero.
    QCOMPARE(::setxattr("/etc/hosts", "security.selinux", label.constData(), size_t(label.size()), 0), 0);
    // An access list giving user 65534 read access: version 2, then (tag, permissions, id) entries.
    const unsigned char acl[] = {2, 0,    0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    4,
                                 0, 0xfe, 0xff, 0,    0,    4,    0,    4, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
                                 4, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 4,    0,    0xff, 0xff, 0xff, 0xff};
    // Not every file system takes access lists, so this half is dropped when the call fails. The
    // value has 44 bytes: 4 for the version and five entries of 8; the second names user 65534
    // (0xfe, 0xff, 0, 0).
    const bool acl_set = ::setxattr("/etc/hosts", "system.posix_acl_access", acl, sizeof acl, 0) == 0;
    QVERIFY(client_.send_text("10.6.6.9 labelled.test\n", DEADLINE).has_value());
    char value[128] = {};
    QCOMPARE(::getxattr("/etc/hosts", "security.selinux", value, sizeof value), ssize_t(label.size()));
    QCOMPARE(QByteArray(value), label);
    if (acl_set) {
        unsigned char copied[128] = {};
        // Only the length of the copied list is compared, not its bytes.
        QCOMPARE(::getxattr("/etc/hosts", "system.posix_acl_access", copied, sizeof copied), ssize_t(sizeof acl));
    }
    client_.send_stop();
    QVERIFY(helper->waitForFinished(10000));
}

// Only the temporary files a killed helper left go: the exact form of their names, regular files,
// root's. An administrator's file that merely starts alike, a link, a FIFO and another user's file stay.
void HelperProcessTest::onlyItsOwnLeftoversAreRemovedAtStart()
{
    const QByteArray loader_cache = test::read_file("/etc/ld.so.cache");
    ScopedTmpfs etc("/etc", "mode=0755");
    QVERIFY(etc.ok());
    test::write_file("/etc/ld.so.cache", loader_cache);
    test::write_file("/etc/hosts", "127.0.0.1 localhost\n");
    // The target of a link made below; it must survive whatever happens to the link.
    test::write_file("/etc/precious", "keep");

    // The one file that fits in everything: three numbers in the name, a regular file, root's.
    test::write_file("/etc/.corvane-hosts.4242.17.3", "torn text");
    // Four of these names miss the form: a word, a part too many, a number too few, a letter for a
    // number. The fifth, 4.5.6, has the form and fails by its owner, set below.
    for (const char* name : {"/etc/.corvane-hosts.conf", "/etc/.corvane-hosts.1.2.3.orig", "/etc/.corvane-hosts.1.2",
                             "/etc/.corvane-hosts.1.2.x", "/etc/.corvane-hosts.4.5.6"})
        test::write_file(name, "an administrator's file");
    QCOMPARE(::chown("/etc/.corvane-hosts.4.5.6", 4242, 4242), 0);
    QVERIFY(QFile::link("/etc/precious", "/etc/.corvane-hosts.7.8.9"));
    // Has the right name but is no regular file; opening it for reading could block the helper at
    // start.
    QCOMPARE(::mkfifo("/etc/.corvane-hosts.10.11.12", 0600), 0);

    QProcess* helper = start_helper(0);
    // QDir::Hidden is needed for the leading dot and QDir::System for the FIFO. Eight matching
    // entries were made, and all but 4242.17.3 must be left; the expected list follows the sorting
    // by name.
    QCOMPARE(QDir("/etc").entryList({".corvane-hosts.*"}, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name),
             QStringList({".corvane-hosts.1.2", ".corvane-hosts.1.2.3.orig", ".corvane-hosts.1.2.x",
                          ".corvane-hosts.10.11.12", ".corvane-hosts.4.5.6", ".corvane-hosts.7.8.9",
                          ".corvane-hosts.conf"}));
    QCOMPARE(test::read_file("/etc/.corvane-hosts.conf"), QByteArray("an administrator's file"));
    QCOMPARE(test::read_file("/etc/precious"), QByteArray("keep"));
    client_.send_stop();
    QVERIFY(helper->waitForFinished(10000));
    QVERIFY(helper->readAllStandardError().contains("removed the leftover /etc/.corvane-hosts.4242.17.3"));
}

// The rows follow one rule: a real folder, owned by root, with no write bit for group or others.
// 0755 & 0022 is 0 and passes; 0770 leaves 0020 and 0757 leaves 0002. The sticky bit in 01777 does
// not make up for its write bits.
void HelperProcessTest::journalFolderThatOnlyRootCanChangeIsUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("used");
    QTest::addRow("root's, 0700") << "folder" << 0700 << 0 << true;
    QTest::addRow("root's, 0755 as an installer leaves it") << "folder" << 0755 << 0 << true;
    QTest::addRow("root's, 0750") << "folder" << 0750 << 0 << true;
    QTest::addRow("its group may write, 0770") << "folder" << 0770 << 0 << false;
    QTest::addRow("anyone may write, 0757") << "folder" << 0757 << 0 << false;
    QTest::addRow("shared and sticky, 1777") << "folder" << 01777 << 0 << false;
    QTest::addRow("another user's, 0700") << "folder" << 0700 << 4242 << false;
    QTest::addRow("a link to root's 0700 folder") << "link" << 0700 << 0 << false;
    QTest::addRow("a file") << "file" << 0600 << 0 << false;
}

// The hosts file here is a mount point, so every write goes in place through the journal.
void HelperProcessTest::journalFolderThatOnlyRootCanChangeIsUsed()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(int, owner);
    QFETCH(bool, used);
    const QString journal = "/var/lib/corvane";
    const QString elsewhere = "/var/lib/elsewhere";
    auto clear = [&] {
        QFile::remove(journal);  // a link or a file; a folder stays for removeRecursively
        QDir(journal).removeRecursively();
        QDir(elsewhere).removeRecursively();
    };
    // Also run beforehand, because a helper in an earlier test may have left the folder behind,
    // and mkdir() would fail on it.
    clear();
    auto clear_after = qScopeGuard(clear);
    // What is really created and later checked: for a link that is its target, so the target's
    // owner and mode are good and the link is the only objection.
    const QString made = kind == "link" ? elsewhere : journal;
    if (kind == "file")
        test::write_file(made, "");
    else
        QVERIFY(QDir().mkdir(made));
    QCOMPARE(::chown(made.toUtf8().constData(), uid_t(owner), gid_t(owner)), 0);
    // Set explicitly, because the mode a new folder gets depends on the umask.
    QCOMPARE(::chmod(made.toUtf8().constData(), mode_t(mode)), 0);
    if (kind == "link")
        QVERIFY(QFile::link(elsewhere, journal));

    start_helper(0);
    const QByteArray text = "10.7.7.7 journal.test\n";
    const SendResult sent = client_.send_text(text.toStdString(), DEADLINE);
    if (used) {
        QVERIFY2(sent.has_value(), description_of(sent).c_str());
        QCOMPARE(test::read_file(HOSTS), text);
        // The copy kept during the write has to be gone once the text is in place.
        QVERIFY(QDir(journal).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    } else {
        // Without a place for the copy the helper must refuse rather than write unprotected, so
        // the hosts file still has its first text.
        QCOMPARE(outcome_of(sent), SendOutcome::refused);
        QVERIFY2(description_of(sent).find("cannot keep a copy of the text before writing /etc/hosts: ") == 0,
                 description_of(sent).c_str());
        QCOMPARE(test::read_file(HOSTS), ORIGINAL_HOSTS);
        // Nothing may have been written through the link either.
        if (kind == "link")
            QVERIFY(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    struct stat info {};
    QCOMPARE(::lstat(made.toUtf8().constData(), &info), 0);
    // The helper takes or refuses the folder as it finds it and must not repair its mode or owner.
    QCOMPARE(info.st_mode & 07777, mode_t(mode));
    QCOMPARE(info.st_uid, uid_t(owner));
}

int main(int argc, char** argv)
{
    // Done before the application object and any test exist, so that everything later sees the
    // private mounts. An empty string means that the tests may run.
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    HelperProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helper_process.moc"
