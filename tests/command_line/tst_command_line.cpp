// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The entry point as a user meets it: the real executable, run with no display and a fresh home.

#include "core/command_line.h"
#include "core/module_location.h"
#include "writer/protocol/protocol.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <vector>

// Starts the built executable as a child process and checks its exit code, its output and what it
// leaves in the home; the mode choice and the module search are called directly inside the test
// process. init() makes a new temporary home before each test or data row, and run() hands it to
// the child as HOME, so what a test finds there came from its own run. Methods ending in _data
// fill the rows that the test of the same name fetches. The metatype declared here lets a run mode
// be a column of such a table.
Q_DECLARE_METATYPE(corvane::RunMode)

namespace {

// The defaults describe a run that did not finish: run() returns them untouched after a timeout,
// so a test that checks crashed first fails there and not on misleading empty output.
struct Run {
    int exit_code = -1;
    bool crashed = true;
    QByteArray out;
    QByteArray err;
};

}  // namespace

class CommandLineTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void chooseRunMode_data();
    void chooseRunMode();
    void answersWithoutDisplayOrDataFolder_data();
    void answersWithoutDisplayOrDataFolder();
    void windowWithoutDisplayExitsWithOneLine_data();
    void windowWithoutDisplayExitsWithOneLine();
    void exactServerSwitchStillStartsTheHelper();
    void helpGivesTheReadmesCommandForStartingTheHelper();
    void windowModuleFoundInstalledOrBeside();

private:
    Run run(const QStringList& args) const;
    QStringList home_entries() const;

    std::unique_ptr<QTemporaryDir> home_;
};

void CommandLineTest::init()
{
    // Assigning the new folder destroys the previous one with its contents, so no test sees files
    // left by an earlier one.
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
}

// A desktop-less session: no display of any kind, and a home that holds nothing yet.
Run CommandLineTest::run(const QStringList& args) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These would leak in from the session that runs the tests: a platform name could let Qt open
    // a window with no display at all, and XDG_DATA_HOME would lead the data folder away from the
    // temporary home.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "PKEXEC_UID"})
        environment.remove(name);
    environment.insert("HOME", home_->path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(CORVANE_EXECUTABLE, args);
    Run result;
    // False also when the program could not be started. After a timeout the child is killed and
    // waited for, so that it is gone before the QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // The exit code means something only after a normal exit, which is why the tests look at
    // crashed before exit_code.
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exit_code = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QStringList CommandLineTest::home_entries() const
{
    // Hidden entries count because folders such as .local start with a dot; without the dot
    // entries, an untouched home gives an empty list.
    return QDir(home_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void CommandLineTest::chooseRunMode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<corvane::RunMode>("mode");
    using corvane::RunMode;
    QTest::addRow("none") << QStringList{} << RunMode::window;
    QTest::addRow("server") << QStringList{"--server", "1000"} << RunMode::server;
    QTest::addRow("help") << QStringList{"--help"} << RunMode::help;
    QTest::addRow("help, more after it") << QStringList{"--help", "--server"} << RunMode::help;
    QTest::addRow("version") << QStringList{"--version"} << RunMode::version;
    // From here on, rows pin down that a switch counts only in its exact spelling and in first
    // place; anything else means the window, not an error.
    QTest::addRow("server in capitals") << QStringList{"--SERVER", "0"} << RunMode::window;
    QTest::addRow("server in second place") << QStringList{"0", "--server", "0"} << RunMode::window;
    QTest::addRow("help in second place") << QStringList{"x", "--help"} << RunMode::window;
    QTest::addRow("help in capitals") << QStringList{"--HELP"} << RunMode::window;
    QTest::addRow("short help") << QStringList{"-h"} << RunMode::window;
    QTest::addRow("help with a value") << QStringList{"--help=all"} << RunMode::window;
    QTest::addRow("empty") << QStringList{""} << RunMode::window;
    QTest::addRow("tray") << QStringList{"--tray"} << RunMode::tray;
    QTest::addRow("tray in second place") << QStringList{"x", "--tray"} << RunMode::window;
}

void CommandLineTest::chooseRunMode()
{
    QFETCH(QStringList, args);
    QFETCH(corvane::RunMode, mode);
    // Owns the bytes that argv points into, so it must outlive the call. The program name takes
    // index 0, which puts the first real argument at index 1, as in main().
    std::vector<QByteArray> storage{"corvane"};
    for (const QString& arg : args)
        storage.push_back(arg.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& arg : storage)
        argv.push_back(arg.constData());
    // The closing null is not counted, as in main(): for --server 1000 the count passed is 3 while
    // argv holds 4 pointers.
    argv.push_back(nullptr);
    QCOMPARE(corvane::choose_run_mode(static_cast<int>(storage.size()), argv.data(), corvane::writer::SERVER_SWITCH),
             mode);
}

void CommandLineTest::answersWithoutDisplayOrDataFolder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("version") << QStringList{"--version"} << QByteArray("corvane " CORVANE_VERSION "\n");
    QTest::addRow("help") << QStringList{"--help"} << QByteArray("Usage: corvane [--help | --version]\n");
    QTest::addRow("help, more after it") << QStringList{"--help", "--server", "0"}
                                         << QByteArray("Usage: corvane [--help | --version]\n");
}

void CommandLineTest::answersWithoutDisplayOrDataFolder()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);
    const Run result = run(args);
    QVERIFY(!result.crashed);
    QCOMPARE(result.exit_code, 0);
    // Only the beginning is compared, because the help text goes on after its usage line.
    QVERIFY2(result.out.startsWith(expected), result.out.constData());
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(home_entries(), QStringList());
}

void CommandLineTest::windowWithoutDisplayExitsWithOneLine_data()
{
    // Argument lists that chooseRunMode_data() maps to the window, tried here through the real
    // executable.
    QTest::addColumn<QStringList>("args");
    QTest::addRow("none") << QStringList{};
    QTest::addRow("server in capitals") << QStringList{"--SERVER", "0"};
    QTest::addRow("server in second place") << QStringList{"0", "--server", "0"};
    QTest::addRow("help in second place") << QStringList{"x", "--help"};
    QTest::addRow("short help") << QStringList{"-h"};
}

// Qt would abort with its own report; the entry point refuses first, in one line, and starts no helper.
void CommandLineTest::windowWithoutDisplayExitsWithOneLine()
{
    QFETCH(QStringList, args);
    const Run result = run(args);
    QVERIFY(!result.crashed);
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(result.out, QByteArray());
    // Together with the check of the beginning, this allows exactly one line: a further report
    // from Qt would raise the count to 2.
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY2(result.err.startsWith("Corvane: no display to open the window on"), result.err.constData());
    // A window that could not open leaves nothing behind in the home.
    QVERIFY(!QFileInfo::exists(home_->filePath(".local/share/Corvane")));
}

// Without a user id the helper refuses before it touches the socket path: safe to run as anyone, and it
// shows the exact first switch still reaches the helper.
void CommandLineTest::exactServerSwitchStillStartsTheHelper()
{
    const Run result = run({"--server"});
    QVERIFY(!result.crashed);
    // Code 2 tells the helper's refusal from the window's: a switch that was not recognised would
    // end in the missing display, with code 1.
    QCOMPARE(result.exit_code, 2);
    QVERIFY2(result.err.contains("the window user's id is missing after --server"), result.err.constData());
}

// Where no authentication agent can show the prompt, the README has the user start the helper by hand:
// --help gives that same command (not "no need to run it by hand") and points to the command line.
void CommandLineTest::helpGivesTheReadmesCommandForStartingTheHelper()
{
    // The user's shell expands $(id -u) before sudo runs, so the helper receives the user's id and
    // not root's.
    const QByteArray command = "sudo corvane --server \"$(id -u)\"";
    QFile readme(CORVANE_SOURCE_DIR "/README.md");
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QVERIFY2(readme.readAll().contains(command), "the README no longer starts the helper by hand");
    const Run result = run({"--help"});
    QVERIFY(!result.crashed);
    QCOMPARE(result.exit_code, 0);
    QVERIFY2(result.out.contains(command), result.out.constData());
    QVERIFY2(result.out.contains("corvanectl(1)"), result.out.constData());
}

void CommandLineTest::windowModuleFoundInstalledOrBeside()
{
    namespace fs = std::filesystem;
    const fs::path root = home_->path().toStdString();
    const fs::path executable = root / "usr/bin/corvane";
    // Taken from the executable's folder: usr/bin joined with this path gives
    // usr/lib/x86_64-linux-gnu/corvane. Paths compare by their text, so the candidates must come
    // back with the .. already resolved.
    const char* relative = "../lib/x86_64-linux-gnu/corvane";
    const fs::path installed = root / "usr/lib/x86_64-linux-gnu/corvane/libcorvane_window.so";
    const fs::path beside = root / "usr/bin/libcorvane_window.so";
    // Opening a file for writing does not create its folders, so they are made first. An empty
    // file will do, since the search is not asked to load it.
    const auto touch = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        QFile file(QString::fromStdString(path.string()));
        return file.open(QIODevice::WriteOnly);
    };

    // The order is part of the result: the installed place comes before the one beside the
    // executable.
    QCOMPARE(corvane::module_candidates(executable, relative, "libcorvane_window.so"),
             (std::vector<fs::path>{installed, beside}));
    // With "." both places are the same folder, and the path must be listed once, not twice.
    QCOMPARE(corvane::module_candidates(executable, ".", "libcorvane_window.so"), std::vector<fs::path>{beside});

    // Neither there: the error names the installed place.
    QCOMPARE(corvane::find_module(executable, relative, "libcorvane_window.so"), installed);
    // The order of these steps matters: the file beside the executable is created while the
    // installed one is still absent, which shows the fallback; the installed one then wins
    // although both exist.
    QVERIFY(touch(beside));
    QCOMPARE(corvane::find_module(executable, relative, "libcorvane_window.so"), beside);
    QVERIFY(touch(installed));
    QCOMPARE(corvane::find_module(executable, relative, "libcorvane_window.so"), installed);
}

// Creates no GUI application, so the test itself needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)

#include "tst_command_line.moc"
