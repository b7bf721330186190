// The real executable as the helper, run as root inside a private mount namespace: /tmp is a fresh
// tmpfs and /etc/hosts a throw-away file mounted over the machine's, so nothing real is touched.

#include "constants.h"
#include "helper_client.h"
#include "helper_launcher.h"
#include "local_socket.h"
#include "protocol.h"
#include "private_namespace.h"
#include "writer_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace corvane::writer;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_WRITER_TEST_NAMESPACE";
const QString SOCKET = QString::fromUtf8(corvane::SOCKET_PATH.data(), corvane::SOCKET_PATH.size());
const QString HOSTS = QString::fromUtf8(corvane::HOSTS_FILE.data(), corvane::HOSTS_FILE.size());
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n";

// Empty when the test may run; otherwise why not.
QString namespace_problem;

// Runs body in a child process with the given user id; returns its exit status.
template <typename Body>
int as_user(uid_t uid, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace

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

private:
    QProcess* start_program(const QStringList& args, const QProcessEnvironment& environment);
    QProcess* start_helper(uid_t window_uid);
    QProcessEnvironment environment() const;
    static ino_t socket_inode();

    std::unique_ptr<QTemporaryDir> home_;
    std::vector<std::unique_ptr<QProcess>> processes_;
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
    QFile::remove(SOCKET);
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
}

void HelperProcessTest::cleanup()
{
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
    environment.remove("XDG_DATA_HOME");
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
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

QProcess* HelperProcessTest::start_helper(uid_t window_uid)
{
    QProcess* helper = start_program({"--server", QString::number(window_uid)}, environment());
    if (!QTest::qWaitFor([&] { return client_.probe().ok() || helper->state() == QProcess::NotRunning; }, 10000) ||
        helper->state() == QProcess::NotRunning)
        qWarning("the helper did not start: %s", helper->readAllStandardError().constData());
    return helper;
}

ino_t HelperProcessTest::socket_inode()
{
    struct stat info {};
    return ::lstat(SOCKET.toUtf8().constData(), &info) == 0 ? info.st_ino : 0;
}

// The bind mount makes /etc/hosts unrenamable, as in containers: it is rewritten in place.
void HelperProcessTest::writesThroughTheMountedHostsFile()
{
    QProcess* helper = start_helper(0);
    QVERIFY(client_.probe().ok());
    QCOMPARE(test::read_file(HOSTS), ORIGINAL_HOSTS);

    const QByteArray text = "# 此区块由 Corvane 自动管理，请勿手动修改 🚀\n10.0.0.1 bücher.test\n";
    QVERIFY(client_.send_text(text.toStdString()).ok());
    QTRY_COMPARE(test::read_file(HOSTS), text);
    QVERIFY(client_.send_text("__SHUTDOWN__\n").ok());
    QTRY_COMPARE(test::read_file(HOSTS), QByteArray("__SHUTDOWN__\n"));

    client_.send_stop();
    QVERIFY(helper->waitForFinished(10000));
    QCOMPARE(helper->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(SOCKET));
    QCOMPARE(test::read_file(corvane::test::HOSTS_UNDER_TEST), QByteArray("__SHUTDOWN__\n"));
    QVERIFY(QDir("/etc").entryList({".corvane-hosts.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void HelperProcessTest::socketBelongsToTheWindowUser()
{
    start_helper(65534);
    struct stat info {};
    QCOMPARE(::lstat(SOCKET.toUtf8().constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 07777, 0600u);
    QCOMPARE(info.st_uid, 65534u);
    QVERIFY(QFileInfo(home_->filePath(".local/share/Corvane")).isDir());
}

// A third user cannot reach the socket; even through a socket opened up to everyone the helper
// ignores what that user sends, while the window's own user is served.
void HelperProcessTest::otherUsersAreTurnedAway()
{
    QProcess* helper = start_helper(65534);
    QCOMPARE(as_user(65534, [] {
                 const HelperClient window(std::string(corvane::SOCKET_PATH), 0);
                 return window.send_text("10.5.5.5 window.test\n").ok() ? 0 : 1;
             }),
             0);
    QTRY_COMPARE(test::read_file(HOSTS), QByteArray("10.5.5.5 window.test\n"));

    auto send_as_other_user = [] {
        const UniqueFd connection = test::connect_raw(std::string(corvane::SOCKET_PATH));
        if (!connection.valid())
            return 1;
        return send_all(connection.get(), "10.6.6.6 intruder.test\n") == 0 ? 0 : 2;
    };
    QCOMPARE(as_user(12345, send_as_other_user), 1);
    QCOMPARE(::chmod(SOCKET.toUtf8().constData(), 0666), 0);
    QVERIFY(as_user(12345, send_as_other_user) != 1);  // connected; the send may meet a closed socket

    client_.send_stop();  // served after the intruder's connection
    QVERIFY(helper->waitForFinished(10000));
    QCOMPARE(test::read_file(HOSTS), QByteArray("10.5.5.5 window.test\n"));
}

void HelperProcessTest::anotherUsersListenerIsNotTheHelper()
{
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        ::close(report[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const UniqueFd listener = test::listen_at(std::string(corvane::SOCKET_PATH));
        if (::write(report[1], "L", 1) != 1)
            ::_exit(1);
        const QByteArray received = test::accept_and_read(listener.get()) + test::accept_and_read(listener.get());
        const QByteArray size = QByteArray::number(received.size());
        ::_exit(::write(report[1], size.constData(), size.size()) > 0 ? 0 : 1);
    }
    ::close(report[1]);
    char mark = 0;
    QCOMPARE(::read(report[0], &mark, 1), 1);

    const QString expected = "the socket /tmp/corvane_socket belongs to a process of user 65534, not the helper";
    QCOMPARE(QString::fromStdString(client_.probe().error()), expected);
    QCOMPARE(QString::fromStdString(client_.send_text("10.7.7.7 secret.test\n").error()), expected);
    char received[32] = {};
    QVERIFY(::read(report[0], received, sizeof received - 1) > 0);
    ::close(report[0]);
    ::waitpid(squatter, nullptr, 0);
    QCOMPARE(QByteArray(received), QByteArray("0"));

    start_helper(0);
    QVERIFY(client_.probe().ok());
}

void HelperProcessTest::secondHelperTakesOverThePath()
{
    QProcess* first = start_helper(0);
    const ino_t first_inode = socket_inode();
    QProcess* second = start_program({"--server", "0"}, environment());
    QTRY_VERIFY(socket_inode() != first_inode);
    QVERIFY(client_.send_text("10.8.8.8 second.test\n").ok());
    QTRY_COMPARE(test::read_file(HOSTS), QByteArray("10.8.8.8 second.test\n"));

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
    QTest::addRow("missing") << QStringList{"--server"} << QString();
    QTest::addRow("not a number") << QStringList{"--server", "root"} << QString();
    QTest::addRow("negative") << QStringList{"--server", "-1"} << QString();
    QTest::addRow("too large") << QStringList{"--server", "99999999999"} << QString();
    QTest::addRow("not the pkexec caller") << QStringList{"--server", "0"} << QString("1000");
}

void HelperProcessTest::badUidLeavesSocketPathAlone()
{
    QFETCH(QStringList, args);
    QFETCH(QString, pkexecUid);
    test::write_file(SOCKET, "someone's file");
    QProcessEnvironment env = environment();
    if (!pkexecUid.isNull())
        env.insert("PKEXEC_UID", pkexecUid);
    QProcess* helper = start_program(args, env);
    QVERIFY(helper->waitForFinished(10000));
    QCOMPARE(helper->exitStatus(), QProcess::NormalExit);
    QVERIFY(helper->exitCode() != 0);
    QVERIFY(!helper->readAllStandardError().isEmpty());
    QCOMPARE(test::read_file(SOCKET), QByteArray("someone's file"));
}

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
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess* process = start_program(args, env);
    if (helper) {
        QTRY_VERIFY(client_.probe().ok());
    } else {
        QVERIFY(process->waitForFinished(30000));
        QVERIFY(!QFileInfo::exists(SOCKET));
    }
    QVERIFY(QFileInfo(home_->filePath(".local/share/Corvane")).isDir());
}

int main(int argc, char** argv)
{
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    HelperProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helper_process.moc"
