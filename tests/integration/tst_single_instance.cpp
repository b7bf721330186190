// One window per user session, with real processes: a second start of the shipped program asks the
// running window to come forward and ends with status 0, before it reads the store or launches a
// helper. Each test has its own HOME, data folder and runtime folder, so the name the windows meet
// at is private to it. As root the window starts the real helper itself, so everything runs in a
// private mount namespace (own /tmp, throw-away /etc/hosts); otherwise a stand-in pkexec on PATH
// records each launch and does nothing.

#include "constants.h"
#include "helper_client.h"
#include "private_namespace.h"
#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

using namespace corvane;
using namespace corvane::ui;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_SINGLE_INSTANCE_TEST_NAMESPACE";
QString namespace_problem;

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string mount_namespace(const QString& pid)
{
    char target[64] = {};
    const QByteArray link = QStringLiteral("/proc/%1/ns/mnt").arg(pid).toLocal8Bit();
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

// The helpers started from the built executable in this test's mount namespace (as root the window
// starts them without pkexec).
QList<pid_t> running_helpers()
{
    const QByteArray executable = QFileInfo(QStringLiteral(CORVANE_EXECUTABLE)).canonicalFilePath().toLocal8Bit();
    const std::string own_namespace = mount_namespace(QStringLiteral("self"));
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QList<QByteArray> words = read_file(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
        if (words.size() >= 2 && words[0] == executable && words[1] == "--server" &&
            mount_namespace(entry) == own_namespace)
            found << pid;
    }
    return found;
}

// What a crashed window leaves: a socket file with nobody listening.
bool make_stale_socket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo(path).exists();
}

}  // namespace

class SingleInstanceTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void second_start_brings_the_first_forward_data();
    void second_start_brings_the_first_forward();
    void second_real_window_leaves_the_first_and_its_helper_alone();

private:
    QProcess* start_window();
    int helper_launches() const;
    bool finished(QProcess& process) const { return process.state() == QProcess::NotRunning; }

    std::unique_ptr<QTemporaryDir> dir_;
    QString runtime_dir_;
    QString data_dir_;
    QString launch_record_;
    QProcessEnvironment environment_;
    QList<QProcess*> windows_;
};

void SingleInstanceTest::init()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable(namespace_problem));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const QString root = dir_->path();
    runtime_dir_ = root + QStringLiteral("/run");
    data_dir_ = root + QStringLiteral("/data");
    launch_record_ = root + QStringLiteral("/launches");
    QVERIFY(QDir().mkpath(runtime_dir_));
    QVERIFY(QFile::setPermissions(runtime_dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/home")));

    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), data_dir_);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir_);
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (::geteuid() != 0) {
        // Never the real administrator prompt from a test.
        const QString bin = root + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        QFile pkexec(bin + QStringLiteral("/pkexec"));
        QVERIFY(pkexec.open(QIODevice::WriteOnly));
        pkexec.write("#!/bin/sh\necho \"$*\" >> '" + launch_record_.toLocal8Bit() + "'\nexit 126\n");
        pkexec.close();
        QVERIFY(pkexec.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        environment_.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment_.value(QStringLiteral("PATH")));
    }
    // This process meets the windows at the name the shipped program computes.
    qputenv("XDG_RUNTIME_DIR", runtime_dir_.toLocal8Bit());
}

void SingleInstanceTest::cleanup()
{
    if (::geteuid() == 0) {
        // The helper of the window under test runs in this test's namespace; it stops on its word.
        writer::HelperClient(std::string(SOCKET_PATH), 0).send_stop();
        (void)QTest::qWaitFor([] { return running_helpers().isEmpty(); }, 10000);
        // A second helper (the fault under test) lost the socket path to the first and hears nothing.
        for (const pid_t helper : running_helpers())
            ::kill(helper, SIGKILL);
    }
    for (QProcess* window : windows_) {
        window->terminate();
        if (!window->waitForFinished(5000))
            window->kill();
        window->waitForFinished(5000);
        delete window;
    }
    windows_.clear();
    dir_.reset();
}

QProcess* SingleInstanceTest::start_window()
{
    auto* window = new QProcess;
    window->setProcessEnvironment(environment_);
    window->setProgram(QStringLiteral(CORVANE_EXECUTABLE));
    window->start();
    windows_ << window;
    return window;
}

int SingleInstanceTest::helper_launches() const
{
    if (::geteuid() == 0)
        return int(running_helpers().size());
    return int(read_file(launch_record_).count('\n'));
}

void SingleInstanceTest::second_start_brings_the_first_forward_data()
{
    QTest::addColumn<bool>("stale_socket");
    QTest::addRow("first start") << false;
    QTest::addRow("socket left by a crashed window") << true;
}

void SingleInstanceTest::second_start_brings_the_first_forward()
{
    QFETCH(bool, stale_socket);
    const QString path = single_instance_socket_path();
    QCOMPARE(path, runtime_dir_ + QStringLiteral("/corvane-window"));
    if (stale_socket)
        QVERIFY(make_stale_socket(path));

    SingleInstance first(path);
    QCOMPARE(first.claim(), SingleInstance::Role::first);
    QVERIFY2(first.error().isEmpty(), qPrintable(first.error()));
    // Only the user may use the socket.
    QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                             QFileDevice::ReadGroup | QFileDevice::WriteGroup),
             QFileDevice::Permissions());
    QWidget window;
    window.showMinimized();
    QObject::connect(&first, &SingleInstance::activation_requested, &window, [&window] { bring_to_front(window); });
    QSignalSpy activations(&first, &SingleInstance::activation_requested);

    // The real program, started again: it must answer through this process's event loop.
    QProcess* second = start_window();
    QTRY_VERIFY_WITH_TIMEOUT(finished(*second), 15000);
    QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
             second->readAllStandardError().constData());
    QCOMPARE(activations.size(), 1);
    QVERIFY(window.isVisible());
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));
    QTRY_VERIFY(window.isActiveWindow());

    // It ended before reading the store or launching a helper.
    QVERIFY(!QFileInfo::exists(data_dir_ + QStringLiteral("/Corvane/data.json.lock")));
    QVERIFY(!QFileInfo::exists(data_dir_ + QStringLiteral("/Corvane/data.json")));
    QCOMPARE(helper_launches(), 0);
}

void SingleInstanceTest::second_real_window_leaves_the_first_and_its_helper_alone()
{
    QProcess* first = start_window();
    const QString socket = runtime_dir_ + QStringLiteral("/corvane-window");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(helper_launches(), 1, 15000);
    // The first window has read the store: it is past the point where a second one must stop.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data_dir_ + QStringLiteral("/Corvane/data.json.lock")), 15000);

    QProcess* second = start_window();
    QVERIFY(second->waitForFinished(15000));
    QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
             second->readAllStandardError().constData());
    QTest::qWait(300);  // a helper launched by the second would show up by now
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(helper_launches(), 1);

    // A third start finds the same first window.
    QProcess* third = start_window();
    QVERIFY(third->waitForFinished(15000));
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

int main(int argc, char** argv)
{
    // As root the window launches the real helper, which must only ever see a throw-away /etc/hosts.
    if (::geteuid() == 0)
        namespace_problem = QString::fromStdString(
            test::enter_private_namespace(argv, NAMESPACE_MARK, "127.0.0.1 localhost\n"));
    QApplication application(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
