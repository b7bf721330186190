// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real window with the real helper: the App as the shipped program builds it, with the shipped
// socket path and hosts file, and the real launcher, which as root starts the built executable as the
// helper. It all runs in a private mount namespace (tmpfs on /tmp, a throw-away file mounted over
// /etc/hosts), so the machine's own hosts file is never touched.

#include "core/base/constants.h"
#include "tests/support/private_namespace.h"
#include "tests/ui/ui_test_support.h"
#include "ui/app.h"
#include "ui/profile_item.h"
#include "ui/window_actions.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_launcher.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

using namespace corvane;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_INTEGRATION_TEST_NAMESPACE";
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n10.0.0.1 api.test\n";
const QString PROFILE_NAME = QStringLiteral("Dev 开发");

QString namespace_problem;

QString from_view(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The helper that the launcher started: as root it is our own child running the built executable.
std::optional<pid_t> helper_child()
{
    const QString executable = QFileInfo(QStringLiteral(CORVANE_EXECUTABLE)).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (comm) state ppid ...": comm may hold blanks, so count fields after its closing bracket.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toInt() != ::getpid())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == executable)
            return pid;
    }
    return std::nullopt;
}

}  // namespace

class WindowWithHelperTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void enableWithConflictThenDisableThenClose();
    void helperStartedByHandEndsTryAgain();

private:
    std::optional<pid_t> helper_pid_;
};

void WindowWithHelperTest::initTestCase()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable(namespace_problem));
}

void WindowWithHelperTest::cleanup()
{
    // A failed run must not leave a root helper behind.
    if (helper_pid_ && ::waitpid(*helper_pid_, nullptr, WNOHANG) == 0) {
        ::kill(*helper_pid_, SIGKILL);
        ::waitpid(*helper_pid_, nullptr, 0);
    }
    helper_pid_.reset();
}

void WindowWithHelperTest::enableWithConflictThenDisableThenClose()
{
    const QString hosts_path = from_view(HOSTS_FILE);
    const QString socket_path = from_view(SOCKET_PATH);
    QCOMPARE(read_file(hosts_path), ORIGINAL_HOSTS);
    QVERIFY(!QFileInfo::exists(socket_path));

    // The helper creates its data folder under HOME; keep it out of the real home folder.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    ::setenv("HOME", qPrintable(home.path()), 1);
    ::unsetenv("XDG_DATA_HOME");
    // As a window started as root through pkexec: the helper it starts directly must not inherit this.
    ::setenv("PKEXEC_UID", "1000", 1);
    auto restore = qScopeGuard([] { ::unsetenv("PKEXEC_UID"); });
    std::vector<std::string> helper_environment = writer::ElevatedLauncher::helper_environment();
    for (std::string& entry : helper_environment) {
        if (entry.rfind("HOME=", 0) == 0)
            entry = "HOME=" + home.path().toStdString();
    }

    ui::AppConfig config;
    config.store_path = home.filePath(QStringLiteral("data.json")).toStdString();
    config.hosts_path = std::string(HOSTS_FILE);
    config.socket_path = std::string(SOCKET_PATH);
    config.save_delay = std::chrono::milliseconds(150);
    config.probe_interval = std::chrono::milliseconds(30);
    config.trusted_helper_uid = 0;

    ui::test::ScriptedDialogs dialogs;
    QWidget root;
    auto app = std::make_unique<ui::App>(
        root, config, dialogs,
        std::make_unique<writer::ElevatedLauncher>(CORVANE_EXECUTABLE, ::getuid(), helper_environment));
    helper_pid_ = helper_child();
    QVERIFY2(helper_pid_.has_value(), "the launcher started no helper");
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    auto* status = root.findChild<QLabel*>(QStringLiteral("status"));
    auto* text = root.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    QVERIFY(status != nullptr && text != nullptr);
    const writer::HelperClient helper(std::string(SOCKET_PATH), 0);
    // A probe never waits, and fails as busy while the window's own probes queue: pause between them.
    QVERIFY(QTest::qWaitFor(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return helper.probe().has_value();
        },
        10000));
    // "Starting the background helper…" until the window's own probe has found it.
    QTRY_COMPARE(status->text(), QString::fromLatin1(ui::App::READY_TEXT));

    // New profile, then a line typed into it that maps a name the base text maps too.
    dialogs.answer_text(PROFILE_NAME);
    QTest::mouseClick(root.findChild<QPushButton*>(QStringLiteral("new_profile_button")), Qt::LeftButton);
    QCOMPARE(text->toPlainText(), QStringLiteral("# New Hosts Profile\n"));
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("127.0.0.2 api.test"));
    QCOMPARE(status->text(), QStringLiteral("Editing..."));
    QTRY_VERIFY(!app->save_pending());
    QTRY_VERIFY2_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Saved and DNS flushed at ")),
                              qPrintable(status->text()), 10000);
    QVERIFY(read_file(home.filePath(QStringLiteral("data.json"))).contains("127.0.0.2 api.test"));
    // The profile is still disabled, so the autosave writes the base text back unchanged.
    QTRY_COMPARE(read_file(hosts_path), ORIGINAL_HOSTS);

    // Rows taken off the list by a refresh wait hidden for their deferred deletion.
    auto check_box = [&root]() -> QCheckBox* {
        for (auto* row : root.findChildren<ui::ProfileItem*>(QStringLiteral("profile_item_0"))) {
            if (!row->isHidden())
                return row->findChild<QCheckBox*>(QStringLiteral("cb"));
        }
        return nullptr;
    };
    QVERIFY(check_box() != nullptr);

    dialogs.answer_yes_no(true);
    QTest::mouseClick(check_box(), Qt::LeftButton, {}, check_box()->rect().center());
    QCOMPARE(dialogs.asked.size(), std::size_t(2));
    QCOMPARE(dialogs.asked.back().title, QStringLiteral("冲突检测"));
    QVERIFY2(dialogs.asked.back().message.contains(QStringLiteral("Local Hosts: 10.0.0.1 api.test (Domain: api.test)")),
             qPrintable(dialogs.asked.back().message));
    const QByteArray enabled = "127.0.0.1 localhost\n"
                               "# [DisabledBy:" +
                               PROFILE_NAME.toUtf8() +
                               "] 10.0.0.1 api.test\n"
                               "\n"
                               "# === BEGIN CORVANE PROFILES ===\n"
                               "# 此区块由 Corvane 自动管理，请勿手动修改\n"
                               "# [Profile: " +
                               PROFILE_NAME.toUtf8() +
                               "]\n"
                               "# New Hosts Profile\n"
                               "127.0.0.2 api.test\n"
                               "#\n"
                               "# === END CORVANE PROFILES ===\n";
    QTRY_COMPARE(read_file(hosts_path), enabled);
    QVERIFY(check_box()->isChecked());

    // Disabling asks nothing and brings the base line back unchanged.
    QTest::mouseClick(check_box(), Qt::LeftButton, {}, check_box()->rect().center());
    QTRY_COMPARE(read_file(hosts_path), ORIGINAL_HOSTS);
    QVERIFY(!check_box()->isChecked());

    // Every confirmed write was kept, after the file as found; restoring the enabled version writes
    // it back, and restoring the original gives back the file as found.
    std::vector<history::HistoryEntry> entries;
    QTRY_VERIFY(app->history().store().list(entries) && entries.size() == 4);
    QCOMPARE(entries.back().cause, std::string(history::ORIGINAL_CAUSE));
    std::string original;
    QVERIFY(app->history().store().read_text(0, original));
    QCOMPARE(QByteArray::fromStdString(original), ORIGINAL_HOSTS);
    QCOMPARE(entries[1].cause, "Enabled " + PROFILE_NAME.toStdString());
    dialogs.answer_yes_no(true);
    QVERIFY(app->restore_version(entries[1]));
    QTRY_COMPARE(read_file(hosts_path), enabled);
    QVERIFY(check_box()->isChecked());
    dialogs.answer_yes_no(true);
    QVERIFY(app->restore_version(entries.back()));
    QTRY_COMPARE(read_file(hosts_path), ORIGINAL_HOSTS);
    QVERIFY(!check_box()->isChecked());
    QVERIFY2(dialogs.unexpected.isEmpty(), qPrintable(dialogs.unexpected.join(", ")));
    QVERIFY(dialogs.script_used_up());
    // The write went through the bind mount, into the throw-away file.
    QCOMPARE(read_file(QString::fromLatin1(test::HOSTS_UNDER_TEST)), ORIGINAL_HOSTS);

    // Closing stops the helper, which takes its socket file with it.
    app->on_close();
    root.close();
    // QTRY evaluates its condition more than once, so wait without reaping, then reap.
    const auto helper_ended = [pid = *helper_pid_] {
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    };
    QTRY_VERIFY_WITH_TIMEOUT(helper_ended(), 10000);
    int wait_status = -1;
    QCOMPARE(::waitpid(*helper_pid_, &wait_status, 0), *helper_pid_);
    helper_pid_.reset();
    QVERIFY(WIFEXITED(wait_status));
    QCOMPARE(WEXITSTATUS(wait_status), 0);
    QVERIFY(!QFileInfo::exists(socket_path));
    app.reset();
}

// With no authentication agent the window's own start fails; the helper started by hand in a
// terminal (the README's fallback) is taken as it is: the window is ready, offers no start any
// more, and its changes are written.
void WindowWithHelperTest::helperStartedByHandEndsTryAgain()
{
    const QString hosts_path = from_view(HOSTS_FILE);
    QCOMPARE(read_file(hosts_path), ORIGINAL_HOSTS);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    ::setenv("HOME", qPrintable(home.path()), 1);
    ::unsetenv("XDG_DATA_HOME");

    ui::AppConfig config;
    config.store_path = home.filePath(QStringLiteral("data.json")).toStdString();
    config.hosts_path = std::string(HOSTS_FILE);
    config.socket_path = std::string(SOCKET_PATH);
    config.save_delay = std::chrono::milliseconds(150);
    config.probe_interval = std::chrono::milliseconds(30);
    config.trusted_helper_uid = 0;
    int launches = 0;
    ui::test::LauncherScript launcher;
    launcher.exit = writer::LauncherExit{writer::LaunchRoute::pkexec, false, 127,
                                         "Error executing command as another user: No authentication agent found.\n"};
    ui::test::ScriptedDialogs dialogs;
    QWidget root;
    auto app = std::make_unique<ui::App>(
        root, config, dialogs,
        std::make_unique<ui::test::RecordingLauncher>(launches, launcher, std::string(SOCKET_PATH)));
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    auto* status = root.findChild<QLabel*>(QStringLiteral("status"));
    auto* try_again = root.findChild<QPushButton*>(QStringLiteral("try_again_button"));
    QVERIFY(status != nullptr && try_again != nullptr);
    QTRY_VERIFY(try_again->isVisible());
    QVERIFY2(status->text().startsWith(QStringLiteral("No authentication agent is running")),
             qPrintable(status->text()));

    QProcess helper;
    QProcessEnvironment environment;
    for (const std::string& entry : writer::ElevatedLauncher::helper_environment()) {
        const std::size_t equals = entry.find('=');
        environment.insert(QString::fromStdString(entry.substr(0, equals)),
                           QString::fromStdString(entry.substr(equals + 1)));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QStringLiteral(CORVANE_EXECUTABLE), {QStringLiteral("--server"), QString::number(::getuid())});
    QVERIFY(helper.waitForStarted());

    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString::fromLatin1(ui::App::READY_TEXT), 10000);
    QVERIFY(!try_again->isVisible());
    QVERIFY(!app->actions().try_again()->isEnabled());

    dialogs.answer_text(QStringLiteral("By hand"));
    app->create_profile();
    ui::ProfileItem* row = root.findChild<ui::ProfileItem*>(QStringLiteral("profile_item_0"));
    QVERIFY(row != nullptr);
    QTest::mouseClick(row->cb(), Qt::LeftButton, {}, row->cb()->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(read_file(hosts_path).contains("# [Profile: By hand]\n# New Hosts Profile\n"), 10000);
    QTRY_VERIFY2(status->text().startsWith(QStringLiteral("Saved and DNS flushed at ")), qPrintable(status->text()));
    QVERIFY(!try_again->isVisible());
    QCOMPARE(launches, 1);

    // Closing stops that helper too.
    app->on_close();
    root.close();
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    app.reset();
}

int main(int argc, char** argv)
{
    namespace_problem =
        QString::fromStdString(test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QApplication application(argc, argv);
    WindowWithHelperTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_with_helper.moc"
