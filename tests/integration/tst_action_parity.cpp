// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every profile action through the window and through corvanectl, from the same store and hosts file:
// both front ends call the same command layer, so they must end with the same store, the same hosts
// text and the same versions in the history. The window writes through a stand-in helper that keeps
// the texts; corvanectl, as root in a private mount namespace, writes a throw-away /etc/hosts itself.
#include "commands/profile_actions.h"
#include "core/base/constants.h"
#include "core/history/history_store.h"
#include "core/hosts/app_state.h"
#include "tests/support/private_namespace.h"
#include "tests/ui/ui_test_support.h"

#include "ui/profile_item.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_PARITY_TEST_NAMESPACE";
const QString HOSTS = QString::fromUtf8(HOSTS_FILE.data(), qsizetype(HOSTS_FILE.size()));
const std::string BASE = "127.0.0.1 localhost\n10.0.0.9 web.test\n";
const QString DEV_ID = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString OTHER_ID = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString DEV_CONTENT = QStringLiteral("# 开发\n10.0.0.1 api.test\n");
const QString OTHER_CONTENT = QStringLiteral("10.0.0.2 api.test\n10.0.0.3 cdn.test\n");
const QString NEW_CONTENT = QStringLiteral("10.0.0.7 api.test\n10.0.0.8 new.test\n");

QString namespace_problem;

// Dev on, Other off (it maps a host name Dev maps too), and the hosts file composed from them.
QByteArray start_store()
{
    return store_json({{DEV_ID, QStringLiteral("Dev"), DEV_CONTENT, true},
                       {OTHER_ID, QStringLiteral("Other"), OTHER_CONTENT, false}});
}

QByteArray start_hosts()
{
    AppState state;
    state.base_system_hosts = BASE;
    Profile dev = make_profile("Dev", DEV_CONTENT.toStdString());
    set_profile_checked(dev, true);
    state.profiles = {std::move(dev), make_profile("Other", OTHER_CONTENT.toStdString())};
    return QByteArray::fromStdString(state.compose());
}

// The environment Servers: Local on, Staging off; Dev beside them, on, in no group.
const QString LOCAL_CONTENT = QStringLiteral("127.0.0.1 app.test\n");
const QString STAGING_CONTENT = QStringLiteral("10.0.0.2 app.test\n10.0.0.1 api.test\n");

QByteArray grouped_store()
{
    QJsonArray profiles;
    const auto record = [&profiles](const char* id, const char* name, const QString& content, bool on,
                                    const char* group) {
        QJsonObject object{{"id", id}, {"name", name}, {"content", content}, {"checked", on}};
        if (group != nullptr)
            object.insert("group", group);
        profiles.append(object);
    };
    record("33333333-3333-4333-8333-333333333333", "Local", LOCAL_CONTENT, true, "Servers");
    record("44444444-4444-4444-8444-444444444444", "Staging", STAGING_CONTENT, false, "Servers");
    record("11111111-1111-4111-8111-111111111111", "Dev", DEV_CONTENT, true, nullptr);
    return QJsonDocument(QJsonObject{{"profiles", profiles}}).toJson();
}

QByteArray grouped_hosts()
{
    AppState state;
    state.base_system_hosts = BASE;
    state.profiles = {make_profile("Local", LOCAL_CONTENT.toStdString()),
                      make_profile("Staging", STAGING_CONTENT.toStdString()),
                      make_profile("Dev", DEV_CONTENT.toStdString())};
    set_profile_checked(state.profiles[0], true);
    set_profile_checked(state.profiles[2], true);
    return QByteArray::fromStdString(state.compose());
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a front end left: the profiles without their ids (a new profile's differs), the hosts text and
// the history, newest first.
struct Outcome {
    QStringList profiles;
    QByteArray hosts = {};
    QStringList versions;  // "cause: text"
    QStringList causes;
};

QStringList stored_profiles(const QString& store_path)
{
    QStringList shown;
    const QJsonArray list = QJsonDocument::fromJson(read_file(store_path)).object().value("profiles").toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject record = value.toObject();
        const QString group = record.contains("group") ? " in " + record.value("group").toString() : QString();
        shown << record.value("name").toString() + group + (record.value("checked").toBool() ? " on: " : " off: ") +
                     record.value("content").toString();
    }
    return shown;
}

void read_history(const QString& data_folder, Outcome& outcome)
{
    history::HistoryStore store(history::history_folder_for(data_folder.toStdString()));
    std::vector<history::HistoryEntry> entries;
    QVERIFY(store.list(entries).has_value());
    for (const history::HistoryEntry& entry : entries) {
        std::string text;
        if (!entry.original)
            QVERIFY(store.read_text(entry.number, text).has_value());
        outcome.versions << QString::fromStdString(entry.original ? std::string("original") : text);
        outcome.causes << QString::fromStdString(entry.cause);
    }
}

int history_size(const QString& data_folder)
{
    std::vector<history::HistoryEntry> entries;
    history::HistoryStore(history::history_folder_for(data_folder.toStdString())).list(entries);
    return int(entries.size());
}

// One step of an action, as each front end takes it.
struct Step {
    QStringList corvanectl;  // its arguments
    QByteArray input;        // its standard input
    std::function<void(AppFixture&)> window;
};

struct Case {
    std::vector<Step> steps;
    // The causes the window records; corvanectl records its command line, which the history shows.
    QStringList window_causes;
    // Where both start; empty: start_store() and start_hosts().
    QByteArray store = {};
    QByteArray hosts = {};
};

Step check_box(int row, QStringList arguments, bool answer_conflict = false)
{
    return {std::move(arguments), {}, [row, answer_conflict](AppFixture& fixture) {
                if (answer_conflict)
                    fixture.dialogs.answer_yes_no(true);
                fixture.click_check_box(row);
            }};
}

Case action_case(const QString& name)
{
    if (name == "create")
        return {{{{"add", "New"},
                  {},
                  [](AppFixture& fixture) {
                      fixture.dialogs.answer_text(QStringLiteral("New"));
                      fixture.app().create_profile();
                  }}},
                {}};
    if (name == "rename")
        return {{{{"rename", "Dev", "Dev 2"},
                  {},
                  [](AppFixture& fixture) {
                      fixture.dialogs.answer_text(QStringLiteral("Dev 2"));
                      fixture.row(0)->rename_profile();
                  }}},
                {"Renamed Dev to Dev 2"}};
    if (name == "duplicate")
        return {{{{"duplicate", "Dev"},
                  {},
                  [](AppFixture& fixture) {
                      fixture.dialogs.answer_text(QStringLiteral("Dev (Copy)"));
                      fixture.row(0)->copy_profile();
                  }}},
                {}};
    if (name == "delete, lines kept" || name == "delete, lines removed") {
        const bool remove_lines = name.endsWith("removed");
        QStringList arguments{"remove", "Dev"};
        if (remove_lines)
            arguments << "--yes";
        return {{{arguments,
                  {},
                  [remove_lines](AppFixture& fixture) {
                      fixture.dialogs.answer_yes_no(true);
                      fixture.dialogs.answer_yes_no(remove_lines);
                      fixture.row(0)->delete_profile();
                  }}},
                {"Deleted Dev"}};
    }
    if (name == "switch on")
        return {{check_box(1, {"enable", "Other", "--yes"}, true)}, {"Enabled Other"}};
    if (name == "switch off")
        return {{check_box(0, {"disable", "Dev"})}, {"Disabled Dev"}};
    // Staging's api.test meets Dev's line (asked about, and switched off); its app.test meets only
    // Local's, which goes off in the same write.
    if (name == "switch on in a group")
        return {{check_box(1, {"use", "Staging", "--yes"}, true)},
                {"Switched Servers to Staging"},
                grouped_store(),
                grouped_hosts()};
    // What every front end does for "All profiles off": the one action, saved, then one sync.
    if (name == "all off")
        return {{{{"off", "--all"},
                  {},
                  [](AppFixture& fixture) {
                      commands::ActionOutcome off = commands::switch_all_off(fixture.app().state());
                      fixture.app().save_data();
                      fixture.app().compile_and_sync(std::move(off.cause));
                  }}},
                {"All profiles off"},
                grouped_store(),
                grouped_hosts()};
    if (name == "set content")
        return {{{{"set", "Dev", "-"},
                  NEW_CONTENT.toUtf8(),
                  [](AppFixture& fixture) {
                      fixture.click_label(0);
                      fixture.text()->selectAll();
                      fixture.text()->insertPlainText(NEW_CONTENT);
                  }}},
                {"Typing in Dev"}};
    // restore: version 1, written by switching Dev off before Other was switched on.
    return {{check_box(0, {"disable", "Dev"}),
             check_box(1, {"enable", "Other"}),
             {{"restore", "1", "--yes"},
              {},
              [](AppFixture& fixture) {
                  std::vector<history::HistoryEntry> entries;
                  QVERIFY(fixture.app().history().store().list(entries).has_value());
                  const auto first = std::find_if(entries.begin(), entries.end(),
                                                  [](const history::HistoryEntry& entry) { return entry.number == 1; });
                  QVERIFY(first != entries.end());
                  fixture.dialogs.answer_yes_no(true);
                  QVERIFY(fixture.app().restore_version(*first));
              }}},
            {"Restored version 1", "Enabled Other", "Disabled Dev"}};
}

}  // namespace

class ActionParityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!namespace_problem.isEmpty())
            QSKIP(qPrintable("writes /etc/hosts: " + namespace_problem));
    }

    void same_store_hosts_and_history_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"create", "rename", "duplicate", "delete, lines kept", "delete, lines removed", "switch on", "switch off",
              "set content", "restore", "switch on in a group", "all off"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }

    void same_store_hosts_and_history()
    {
        QFETCH(QString, action);
        const Case steps = action_case(action);
        const QByteArray store_at_start = steps.store.isEmpty() ? start_store() : steps.store;
        const QByteArray hosts_at_start = steps.hosts.isEmpty() ? start_hosts() : steps.hosts;

        // corvanectl: the store under $XDG_DATA_HOME/Corvane, /etc/hosts the namespace's own file.
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Corvane")));
        const QString cli_folder = home.filePath(QStringLiteral("Corvane"));
        write_file(cli_folder + "/data.json", store_at_start);
        write_file(HOSTS, hosts_at_start);
        Outcome cli;
        std::vector<int> versions_after;  // after each step
        for (const Step& step : steps.steps) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home.path());
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(CORVANECTL_EXECUTABLE), step.corvanectl);
            QVERIFY(process.waitForStarted(10000));
            process.write(step.input);
            process.closeWriteChannel();
            QVERIFY(process.waitForFinished(30000));
            QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
            versions_after.push_back(history_size(cli_folder));
        }
        cli.profiles = stored_profiles(cli_folder + "/data.json");
        cli.hosts = read_file(HOSTS);
        read_history(cli_folder, cli);

        // The window: the same store and hosts file; the stand-in helper keeps what it is sent.
        AppFixture fixture;
        QVERIFY(QDir(fixture.dir.path()).mkpath(QStringLiteral("Corvane")));
        const QString window_folder = fixture.dir.filePath(QStringLiteral("Corvane"));
        fixture.store_path = window_folder + "/data.json";
        fixture.write_store(store_at_start);
        fixture.write_hosts(hosts_at_start);
        fixture.start();
        for (std::size_t i = 0; i < steps.steps.size(); ++i) {
            steps.steps[i].window(fixture);
            // A step's write is confirmed and recorded before the next starts, as corvanectl's are (an
            // edit is saved after the save delay).
            QTRY_COMPARE(history_size(window_folder), versions_after[i]);
        }
        QTRY_COMPARE(stored_profiles(fixture.store_path), cli.profiles);
        QVERIFY(fixture.dialogs.unexpected.isEmpty());
        QVERIFY(fixture.dialogs.script_used_up());
        Outcome window;
        window.profiles = stored_profiles(fixture.store_path);
        window.hosts = fixture.helper.messages().isEmpty() ? hosts_at_start : fixture.helper.messages().last();
        // Each step of either front end was one write, kept as one version.
        QCOMPARE(fixture.helper.messages().size(), qsizetype(steps.window_causes.size()));
        read_history(window_folder, window);

        QCOMPARE(window.profiles, cli.profiles);
        QCOMPARE(window.hosts, cli.hosts);
        QCOMPARE(window.versions, cli.versions);
        // One version for each write, besides the file as first found.
        QCOMPARE(cli.versions.size() - cli.versions.count(QStringLiteral("original")),
                 qsizetype(steps.window_causes.size()));
        // The window names each version by its action; corvanectl by its command line as given, unless
        // the action names it (a restore).
        QCOMPARE(window.causes, steps.window_causes);
        for (qsizetype i = 0; i < cli.causes.size(); ++i) {
            const QString& cause = cli.causes[i];
            QVERIFY2(cause == window.causes[i] || cause.startsWith(QStringLiteral("Command line: ")),
                     qPrintable(cause));
        }
    }
};

int main(int argc, char** argv)
{
    namespace_problem = QString::fromStdString(corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, BASE));
    QApplication application(argc, argv);
    ActionParityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_action_parity.moc"
