// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One window per user session, with real processes: a second start of the shipped program asks the
// running window to come forward and ends with status 0, before it reads the store or launches a
// helper. Each test has its own HOME, data folder and runtime folder, so the name the windows meet
// at is private to it. Names another user may take first in /tmp neither split the windows nor
// stop them. As root the window starts the real helper itself, so everything runs in a
// private mount namespace (own /tmp, throw-away /etc/hosts); otherwise a stand-in pkexec on PATH
// records each launch and does nothing.

#include "core/base/constants.h"
#include "tests/support/private_namespace.h"
#include "ui/single_instance.h"
#include "writer/client/helper_client.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <utility>

using namespace corvane;
using namespace corvane::ui;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_SINGLE_INSTANCE_TEST_NAMESPACE";
// Another local account, with no files of its own on this machine.
constexpr uid_t OTHER_USER = 4242;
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

// The name a session without XDG_RUNTIME_DIR used to fall back to.
QString runtime_name_in_tmp()
{
    return QStringLiteral("/tmp/runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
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
    void names_another_user_took_in_tmp_neither_split_nor_block_the_window_data();
    void names_another_user_took_in_tmp_neither_split_nor_block_the_window();
    void window_without_a_private_folder_starts_and_says_so();

private:
    QProcess* start_window(const QString& working_folder = {});
    void plant_other_users_names(const QString& planted);
    int helper_launches() const;
    bool finished(QProcess& process) const { return process.state() == QProcess::NotRunning; }

    std::unique_ptr<QTemporaryDir> dir_;
    QString runtime_dir_;
    QString data_dir_;
    QString launch_record_;
    QProcessEnvironment environment_;
    QList<QProcess*> windows_;
    QStringList planted_;  // another user's names in /tmp, removed after each test
    int held_lock_ = -1;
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
    QVERIFY(
        QFile::setPermissions(runtime_dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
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
        environment_.insert(QStringLiteral("PATH"),
                            bin + QLatin1Char(':') + environment_.value(QStringLiteral("PATH")));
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
    if (held_lock_ >= 0)
        ::close(std::exchange(held_lock_, -1));
    for (const QString& path : std::exchange(planted_, {})) {
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    dir_.reset();
}

QProcess* SingleInstanceTest::start_window(const QString& working_folder)
{
    auto* window = new QProcess;
    window->setProcessEnvironment(environment_);
    window->setWorkingDirectory(working_folder);
    window->setProgram(QStringLiteral(CORVANE_EXECUTABLE));
    window->start();
    windows_ << window;
    return window;
}

// Another user's open folder at /tmp/their-folder, and at the runtime name in /tmp what `planted` says:
// their folder, a link to /tmp/their-folder or a file.
void SingleInstanceTest::plant_other_users_names(const QString& planted)
{
    const QString runtime = runtime_name_in_tmp();
    const QString theirs = QStringLiteral("/tmp/their-folder");
    planted_ << runtime << theirs << QStringLiteral("/tmp/.lock");
    const QByteArray runtime_bytes = QFile::encodeName(runtime);
    // Qt may have made one for this test process already; the other user came first here.
    QDir(runtime).removeRecursively();
    QVERIFY(QDir().mkdir(theirs));
    QVERIFY(::chmod(QFile::encodeName(theirs).constData(), 0777) == 0 &&
            ::chown(QFile::encodeName(theirs).constData(), OTHER_USER, OTHER_USER) == 0);
    if (planted == QLatin1String("folder"))
        QVERIFY(::mkdir(runtime_bytes.constData(), 0777) == 0 && ::chmod(runtime_bytes.constData(), 0777) == 0);
    else if (planted == QLatin1String("link"))
        QVERIFY(::symlink(QFile::encodeName(theirs).constData(), runtime_bytes.constData()) == 0);
    else
        QVERIFY(QFile(runtime).open(QIODevice::WriteOnly));
    QVERIFY(::lchown(runtime_bytes.constData(), OTHER_USER, OTHER_USER) == 0);
    environment_.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment_.remove(QStringLiteral("XDG_CACHE_HOME"));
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
    QCOMPARE(QFileInfo(path).permissions() &
                 (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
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

void SingleInstanceTest::names_another_user_took_in_tmp_neither_split_nor_block_the_window_data()
{
    QTest::addColumn<QString>("planted");        // what the other user left at /tmp/runtime-<name>
    QTest::addColumn<bool>("session_names_it");  // XDG_RUNTIME_DIR points there instead of being unset
    QTest::addColumn<bool>("held_tmp_lock");     // the other user's 0666 /tmp/.lock, locked
    QTest::addRow("their folder") << QStringLiteral("folder") << false << false;
    QTest::addRow("their link to their folder") << QStringLiteral("link") << false << false;
    QTest::addRow("their file") << QStringLiteral("file") << false << false;
    QTest::addRow("their folder named by XDG_RUNTIME_DIR") << QStringLiteral("folder") << true << false;
    QTest::addRow("their locked /tmp/.lock") << QStringLiteral("folder") << false << true;
}

void SingleInstanceTest::names_another_user_took_in_tmp_neither_split_nor_block_the_window()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to leave files of another user in a private /tmp");
    QFETCH(QString, planted);
    QFETCH(bool, session_names_it);
    QFETCH(bool, held_tmp_lock);

    plant_other_users_names(planted);
    if (QTest::currentTestFailed())
        return;
    const QString runtime = runtime_name_in_tmp();
    const QString theirs = QStringLiteral("/tmp/their-folder");
    const QString tmp_lock = QStringLiteral("/tmp/.lock");
    if (held_tmp_lock) {
        held_lock_ = ::open(QFile::encodeName(tmp_lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        QVERIFY(held_lock_ >= 0);
        QVERIFY(::fchmod(held_lock_, 0666) == 0 && ::fchown(held_lock_, OTHER_USER, OTHER_USER) == 0);
        QVERIFY(::flock(held_lock_, LOCK_EX | LOCK_NB) == 0);
    }

    if (session_names_it)
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString elsewhere = dir_->path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkdir(elsewhere));

    // The first window is not held up, and gets as far as reading the store.
    QProcess* first = start_window(QStringLiteral("/tmp"));
    QTRY_COMPARE_WITH_TIMEOUT(helper_launches(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data_dir_ + QStringLiteral("/Corvane/data.json.lock")), 15000);
    QCOMPARE(first->state(), QProcess::Running);

    // Started from another folder and from the same one, the program finds the first window.
    for (const QString& folder : {elsewhere, QStringLiteral("/tmp")}) {
        QProcess* again = start_window(folder);
        QVERIFY2(again->waitForFinished(15000), qPrintable(folder));
        QVERIFY2(again->exitStatus() == QProcess::NormalExit && again->exitCode() == 0,
                 again->readAllStandardError().constData());
    }
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(helper_launches(), 1);

    // The lock and the socket live in a folder of the user's own, and nowhere else.
    const QString run = environment_.value(QStringLiteral("HOME")) + QStringLiteral("/.cache/Corvane/run");
    struct stat run_info {};
    QVERIFY(::lstat(QFile::encodeName(run).constData(), &run_info) == 0);
    QVERIFY(S_ISDIR(run_info.st_mode));
    QCOMPARE(run_info.st_uid, ::geteuid());
    QCOMPARE(run_info.st_mode & 07777, mode_t(0700));
    QVERIFY(QFileInfo::exists(run + QStringLiteral("/corvane-window")));
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(elsewhere).entryList(everything), QStringList());
    QCOMPARE(QDir(theirs).entryList(everything), QStringList());
    QCOMPARE(QFileInfo::exists(tmp_lock), held_tmp_lock);
    QCOMPARE(QFileInfo(runtime).ownerId(), OTHER_USER);
}

void SingleInstanceTest::window_without_a_private_folder_starts_and_says_so()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to leave files of another user in a private /tmp");
    plant_other_users_names(QStringLiteral("folder"));
    if (QTest::currentTestFailed())
        return;
    // The cache folder named for this user is the other user's: there is no folder of its own to use.
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/tmp/their-folder"));
    const QString elsewhere = dir_->path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkdir(elsewhere));

    QProcess* window = start_window(elsewhere);
    QTRY_COMPARE_WITH_TIMEOUT(helper_launches(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data_dir_ + QStringLiteral("/Corvane/data.json.lock")), 15000);
    QCOMPARE(window->state(), QProcess::Running);
    const QByteArray said = window->readAllStandardError();
    QVERIFY2(said.contains("Corvane: a second start will open a second window: no private folder for its lock: "
                           "XDG_RUNTIME_DIR is not set; '/tmp/their-folder' belongs to another user\n"),
             said.constData());
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(elsewhere).entryList(everything), QStringList());
    QCOMPARE(QDir(QStringLiteral("/tmp/their-folder")).entryList(everything), QStringList());
}

int main(int argc, char** argv)
{
    // As root the window launches the real helper, which must only ever see a throw-away /etc/hosts.
    if (::geteuid() == 0)
        namespace_problem =
            QString::fromStdString(test::enter_private_namespace(argv, NAMESPACE_MARK, "127.0.0.1 localhost\n"));
    QApplication application(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
