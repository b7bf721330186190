// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tray's menu as a desktop's tray host reads it (over the session bus), with the real window and the
// real helper writing a throw-away /etc/hosts in a private mount namespace, and corvanectl changing the
// same store from outside.

#include "core/base/constants.h"
#include "core/history/history_store.h"
#include "tests/support/private_namespace.h"
#include "tests/tray/tray_session.h"
#include "ui/app.h"
#include "ui/app_tray.h"
#include "ui/dialogs.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_launcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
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
using tray::test::find_entry;
using tray::test::MenuItem;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_TRAY_TEST_NAMESPACE";
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n10.0.0.1 api.test\n";

QString setup_problem;
std::unique_ptr<tray::test::PrivateDesktop> desktop;
std::unique_ptr<tray::test::StandInServices> stand_ins;

// A file that cannot be opened reads as empty, so comparing it with expected text fails the check
// instead of stopping the program.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id comes from the name in lower case, so "Local" gets "local-id" and names must differ by
// more than case. The group key is left out altogether for a profile without a group.
QJsonObject record(const QString& name, const QString& content, bool on, const QString& group = {})
{
    QJsonObject profile{{"id", name.toLower() + "-id"}, {"name", name}, {"content", content}, {"checked", on}};
    if (!group.isEmpty())
        profile.insert("group", group);
    return profile;
}

// Answers every question with `answer`, noting whether the window was on the screen when it was asked.
class WatchingDialogs final : public ui::Dialogs {
public:
    explicit WatchingDialogs(QWidget& window) : window_(window) {}
    bool ask_yes_no(const QString& title, const QString&) override
    {
        // Visibility is sampled at the moment of the question, because the test has to know
        // whether the window came up before it, not merely by the end.
        asked.push_back({title, window_.isVisible()});
        return answer;
    }
    std::optional<QString> ask_text(const QString&, const QString&, const QString&) override { return std::nullopt; }

    struct Asked {
        QString title;
        bool window_shown;
    };
    std::vector<Asked> asked;
    // Stays false throughout the test, so the question about Clash is declined.
    bool answer = false;

private:
    QWidget& window_;
};

}  // namespace

class TrayWithHelperTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void menuSwitchesGroupInOneWriteAndFollowsTheStore();
};

// A skip here makes Qt Test pass over the test functions too, so they never reach desktop or
// stand_ins while those are null.
void TrayWithHelperTest::initTestCase()
{
    if (!setup_problem.isEmpty())
        QSKIP(qPrintable(setup_problem));
}

void TrayWithHelperTest::menuSwitchesGroupInOneWriteAndFollowsTheStore()
{
    const QString hosts_path = QString::fromLatin1(HOSTS_FILE.data(), qsizetype(HOSTS_FILE.size()));
    // Stops the test before anything is written unless the hosts file is the throw-away one with
    // the known text.
    QCOMPARE(read_file(hosts_path), ORIGINAL_HOSTS);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    ::setenv("HOME", qPrintable(home.path()), 1);
    ::setenv("XDG_DATA_HOME", qPrintable(home.path()), 1);
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Corvane")));
    const QString store_path = home.filePath(QStringLiteral("Corvane/data.json"));
    {
        // The inner scope closes the file, so the whole store is on disk before the App opens it.
        QFile store(store_path);
        QVERIFY(store.open(QIODevice::WriteOnly));
        const QJsonArray profiles{record("Local", "127.0.0.1 app.test\n", true, "Servers"),
                                  record("Staging", "10.1.0.2 app.test\n", false, "Servers"),
                                  record("Tools", "10.9.9.9 tools.test\n", false),
                                  record("Clash", "127.0.0.2 api.test\n", false)};
        store.write(QJsonDocument(QJsonObject{{"profiles", profiles}}).toJson());
    }
    std::vector<std::string> helper_environment = writer::ElevatedLauncher::helper_environment();
    for (std::string& entry : helper_environment) {
        // rfind with position 0 matches only at the start of the entry, so a variable whose name
        // merely ends in HOME is left alone.
        if (entry.rfind("HOME=", 0) == 0)
            entry = "HOME=" + home.path().toStdString();
    }

    ui::AppConfig config;
    config.store_path = store_path.toStdString();
    config.hosts_path = std::string(HOSTS_FILE);
    config.socket_path = std::string(SOCKET_PATH);
    config.save_delay = std::chrono::milliseconds(150);
    config.probe_interval = std::chrono::milliseconds(30);
    config.trusted_helper_uid = 0;
    // Declared before the dialogs and the App, which keep using it, so it is destroyed after them.
    QWidget root;
    WatchingDialogs dialogs(root);
    auto app = std::make_unique<ui::App>(
        root, config, dialogs,
        std::make_unique<writer::ElevatedLauncher>(CORVANE_EXECUTABLE, ::getuid(), helper_environment));
    auto* status = root.findChild<QLabel*>(QStringLiteral("status"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString::fromLatin1(ui::App::READY_TEXT), 10000);
    auto tray = std::make_unique<ui::AppTray>(
        *app, home.filePath(QStringLiteral("Corvane/preferences.json")).toStdString(), CORVANE_EXECUTABLE);
    QVERIFY2(tray::Tray::available(), "Qt's tray did not find the stand-in StatusNotifierWatcher");
    tray->tray().show();
    QTRY_VERIFY(!stand_ins->items().isEmpty());
    // The newest registration is the item this test has just shown.
    const QString item = stand_ins->items().constLast();
    tray::test::MenuClient host(desktop->bus_address());

    // Every profile with its state; a group's profiles as radio items under its name.
    std::vector<MenuItem> menu = host.read(item);
    struct Expected {
        const char* label;
        bool radio;
        bool on;
    };
    for (const Expected& expected : {Expected{"Local", true, true}, Expected{"Staging", true, false},
                                     Expected{"Tools", false, false}, Expected{"Clash", false, false}}) {
        const MenuItem* entry = find_entry(menu, QString::fromLatin1(expected.label));
        QVERIFY2(entry != nullptr, expected.label);
        QCOMPARE(entry->radio(), expected.radio);
        // An entry that is not a radio item must be a checkmark: Tools, expected with radio false,
        // fails here if it has no toggle type.
        QVERIFY(entry->radio() || entry->check());
        QCOMPARE(entry->on(), expected.on);
    }
    // enabled() counts a missing property as true, so the heading passes only if the menu exports
    // it as disabled. The pointer leads into `menu` and must not be used once `menu` is read
    // again.
    const MenuItem* heading = find_entry(menu, QStringLiteral("Servers"));
    QVERIFY(heading != nullptr && !heading->enabled());
    for (const char* command : {"All profiles off", "Open Corvane", "Quit"})
        QVERIFY2(find_entry(menu, QString::fromLatin1(command)) != nullptr, command);
    QVERIFY(root.isHidden());

    // Staging chosen: Local goes off in the same text, one history version for the switch.
    QVERIFY(host.click(item, QStringLiteral("Staging")));
    // The heading and its line are matched as one piece, which shows that the address stands
    // directly under Staging's own heading. The helper writes from another process, hence the
    // polling.
    QTRY_VERIFY_WITH_TIMEOUT(read_file(hosts_path).contains("# [Profile: Staging]\n10.1.0.2 app.test\n"), 10000);
    QVERIFY(!read_file(hosts_path).contains("[Profile: Local]"));
    std::vector<history::HistoryEntry> entries;
    // front() is reached only after list() succeeded and returned something; until then the
    // condition is simply tried again.
    QTRY_VERIFY(app->history().store().list(entries) && !entries.empty() &&
                entries.front().cause == "Switched Servers to Staging");
    QTest::qWait(300);  // a second write would be recorded by now
    QVERIFY(app->history().store().list(entries));
    // The entry holding the original file is not a switch and is left out: a list with that entry
    // and the switch counts 1.
    QCOMPARE(std::count_if(entries.begin(), entries.end(),
                           [](const history::HistoryEntry& entry) { return entry.cause != history::ORIGINAL_CAUSE; }),
             1);
    QTRY_VERIFY(find_entry(host.read(item), QStringLiteral("Staging"))->on());
    menu = host.read(item);
    QVERIFY(!find_entry(menu, QStringLiteral("Local"))->on());
    QVERIFY(root.isHidden());

    // corvanectl renames a profile: the menu shows it within a second.
    QProcess corvanectl;
    // The child inherits the HOME and XDG_DATA_HOME set at the start of the test, which lead it to
    // the temporary folder.
    corvanectl.start(QStringLiteral(CORVANECTL_EXECUTABLE),
                     {QStringLiteral("rename"), QStringLiteral("Tools"), QStringLiteral("Toolbox")});
    QVERIFY(corvanectl.waitForFinished(30000));
    QVERIFY2(corvanectl.exitCode() == 0, corvanectl.readAllStandardError().constData());
    // waitForFinished() ran no event loop, so the App can take in the change only now, while this
    // check polls.
    QTRY_VERIFY_WITH_TIMEOUT(find_entry(host.read(item), QStringLiteral("Toolbox")) != nullptr, 1000);

    // A profile whose switch asks: the window comes up first, then the question; declined, nothing changes.
    const QByteArray before = read_file(hosts_path);
    QVERIFY(host.click(item, QStringLiteral("Clash")));
    QTRY_COMPARE(dialogs.asked.size(), std::size_t(1));
    // The title is Chinese for "conflict detection" and has to match the App's text exactly.
    QCOMPARE(dialogs.asked.front().title, QStringLiteral("冲突检测"));
    QVERIFY(dialogs.asked.front().window_shown);
    QVERIFY(root.isVisible());
    // Waiting for the mark to be off lets the declined switch settle before the hosts file is
    // compared.
    QTRY_VERIFY(!find_entry(host.read(item), QStringLiteral("Clash"))->on());
    QCOMPARE(read_file(hosts_path), before);

    // Quit in the menu: the helper gets its stop word and takes its socket with it.
    tray.reset();
    // The tray refers to the App and therefore went first. The App itself is kept until the socket
    // file has disappeared, since the polling lets its events run.
    app->on_close();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QString::fromLatin1(SOCKET_PATH.data(), qsizetype(SOCKET_PATH.size()))),
                             10000);
    app.reset();
    // Collects the children that have already ended without waiting for others: waitpid gives 0
    // when the rest still run and -1 when there are none, and both end the loop.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
}

int main(int argc, char** argv)
{
    // Comes before the desktop is started, because child processes inherit the namespaces of the
    // process that starts them.
    setup_problem =
        QString::fromStdString(test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QTemporaryDir desktop_folder;
    if (setup_problem.isEmpty()) {
        desktop = std::make_unique<tray::test::PrivateDesktop>(desktop_folder.path().toStdString());
        setup_problem = QString::fromStdString(desktop->problem());
    }
    // Qt picks its platform when the QApplication is built. Without a display that would end the
    // program before the skip could be reported.
    if (!setup_problem.isEmpty())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        if (setup_problem.isEmpty()) {
            stand_ins = std::make_unique<tray::test::StandInServices>(desktop->bus_address());
            if (!stand_ins->running())
                setup_problem = QStringLiteral("the stand-in tray host could not take its names on the bus");
        }
        TrayWithHelperTest test;
        result = QTest::qExec(&test, argc, argv);
        // The services go while the QApplication and their bus still exist; the desktop, which
        // owns that bus, is ended only after the block.
        stand_ins.reset();
    }
    desktop.reset();
    return result;
}

#include "tst_tray_with_helper.moc"
